#include "platform/system/log.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace hm {

namespace {

struct Sinks {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> list;
};

Sinks& sinks() {
    static Sinks s;
    return s;
}

void emit(LogLevel level, std::string_view line) {
    auto& s = sinks();
    std::vector<std::shared_ptr<LogSink>> copy;
    {
        std::lock_guard lock(s.mutex);
        copy = s.list;
    }
    for (auto& sink : copy) sink->write(level, line);
}

}  // namespace

void ConsoleLogSink::write(LogLevel level, std::string_view line) {
    // One fwrite per line keeps lines from different threads whole.
    std::string out = level == LogLevel::Error ? "error: " : "";
    out.append(line);
    out.push_back('\n');
    std::FILE* f = level == LogLevel::Error ? stderr : stdout;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fflush(f);
}

FileLogSink::FileLogSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {
    if (!file_) throw std::runtime_error("cannot open log file " + path);
}

FileLogSink::~FileLogSink() { std::fclose(file_); }

void FileLogSink::write(LogLevel level, std::string_view line) {
    std::string out = level == LogLevel::Error ? "[error] " : "[info] ";
    out.append(line);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), file_);
    std::fflush(file_);
}

void CaptureLogSink::write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(line)});
}

std::vector<CaptureLogSink::Line> CaptureLogSink::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> CaptureLogSink::texts(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& l : lines_)
        if (l.level == level) out.push_back(l.text);
    return out;
}

bool CaptureLogSink::contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

void CaptureLogSink::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void Log::info(std::string_view line) { emit(LogLevel::Info, line); }
void Log::error(std::string_view line) { emit(LogLevel::Error, line); }

void Log::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(sinks().mutex);
    sinks().list.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(sinks().mutex);
    auto& l = sinks().list;
    l.erase(std::remove(l.begin(), l.end(), sink), l.end());
}

void Log::clearSinks() {
    std::lock_guard lock(sinks().mutex);
    sinks().list.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) {
    Log::addSink(sink_);
}

ScopedLogCapture::~ScopedLogCapture() { Log::removeSink(sink_); }

}  // namespace hm
