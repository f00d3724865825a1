/*
 * Passes each log line to the sinks of one process-wide list, which print it, append it to a file
 * or keep it in memory. Log's calls go through emit, which takes the sink list's lock only to copy
 * the list. Console lines and the status line share a second lock, held across all console sinks
 * because they may draw on the same terminal. No sink escapes text, so callers put outside text
 * through logSafe or logQuote before they log it.
 */
#include "platform/system/log.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <stdexcept>

namespace hm {

namespace {

struct Sinks {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> list;
};

// Built on first use, so a line logged while another file's statics are being set up still finds
// the list.
Sinks& sinks() {
    static Sinks s;
    return s;
}

// The copied pointers keep a sink alive through its write even if another thread removes it
// meanwhile, and a sink may itself log or change the list without deadlocking on this mutex. A
// sink just removed can still receive a line that was already under way.
void emit(LogLevel level, std::string_view line) {
    auto& s = sinks();
    std::vector<std::shared_ptr<LogSink>> copy;
    {
        std::lock_guard lock(s.mutex);
        copy = s.list;
    }
    for (auto& sink : copy) sink->write(level, line);
}

// The length of the well-formed UTF-8 sequence of two or more bytes at s[i], or 0.
std::size_t utf8Sequence(std::string_view s, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // 0xC0 and 0xC1 could start only overlong forms, and leads above 0xF4 lie beyond Unicode, so
    // they give 0, as does a stray continuation byte. For E2 82 AC the lead gives 3 and both
    // followers match 10xxxxxx, so the result is 3.
    std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    unsigned char c1 = byte(i + 1);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
        return 0;  // overlong forms, surrogates, beyond U+10FFFF
    return n;
}

// The limit is tested before each step and a step is never split, so the result can run slightly
// past it: "abc" and a line feed with limit 4 give the five characters abc\n. The opening quote
// counts towards the limit; the closing quote and the size note do not.
std::string escaped(std::string_view text, std::size_t limit, bool quoted) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    if (quoted) out.push_back('"');
    std::size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (std::size_t n = utf8Sequence(text, i)) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        }
        ++i;
        switch (c) {
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\\': out += "\\\\"; continue;
            case '"':
                out += quoted ? "\\\"" : "\"";
                continue;
            default: break;
        }
        // Besides control bytes this catches high bytes that utf8Sequence refused. Only one byte
        // is consumed, so a valid sequence right after a bad byte is still recognised.
        if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    if (quoted) out.push_back('"');
    // The size is that of the raw text, and the note stands outside the quotes: abcdef quoted with
    // limit 3 gives "ab"... (6 bytes).
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace

std::string logSafe(std::string_view text, std::size_t limit) { return escaped(text, limit, false); }
std::string logQuote(std::string_view text, std::size_t limit) { return escaped(text, limit, true); }

namespace {

// The line kept below the console's log lines, and the lock that keeps a log line from being
// written while it is drawn.
struct StatusLine {
    std::mutex mutex;
    std::FILE* out = nullptr;
    std::string line;
};

StatusLine& statusLine() {
    static StatusLine s;
    return s;
}

// The caller holds the mutex and has set s.out. The erase after the text clears what a longer
// earlier line left at the right.
void drawStatus(const StatusLine& s) {
    std::fputc('\r', s.out);
    std::fwrite(s.line.data(), 1, s.line.size(), s.out);
    std::fputs("\x1b[K", s.out);
    std::fflush(s.out);
}

}  // namespace

void ConsoleLogSink::write(LogLevel level, std::string_view line) {
    // One fwrite per line keeps lines from different threads whole.
    std::string out = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    out.append(line);
    out.push_back('\n');
    std::FILE* f = level == LogLevel::Info ? out_ : err_;
    auto& s = statusLine();
    std::lock_guard lock(s.mutex);
    if (s.out) {
        // The log line takes the status line's place; the status line is drawn below it again.
        std::fputs("\r\x1b[K", s.out);
        // The log line may go to the other stream, so the erase must reach the terminal first;
        // buffered, it could arrive later and wipe the new line.
        std::fflush(s.out);
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fflush(f);
    if (s.out) drawStatus(s);
}

void ConsoleLogSink::showStatusLine(std::FILE* out, std::string_view line) {
    auto& s = statusLine();
    std::lock_guard lock(s.mutex);
    // When the status line moves to another stream, the old one is finished with a line feed and
    // stays as last drawn.
    if (s.out && s.out != out) std::fputc('\n', s.out);
    s.out = out;
    s.line = std::string(line);
    drawStatus(s);
}

void ConsoleLogSink::endStatusLine() {
    auto& s = statusLine();
    std::lock_guard lock(s.mutex);
    if (!s.out) return;
    std::fputc('\n', s.out);
    std::fflush(s.out);
    s.out = nullptr;
    s.line.clear();
}

// Append mode keeps the lines of earlier runs. A failed open throws, so the destructor never meets
// a null file.
FileLogSink::FileLogSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {
    if (!file_) throw std::runtime_error("cannot open log file " + path);
}

FileLogSink::~FileLogSink() { std::fclose(file_); }

namespace {

// "2026-05-04T13:02:07.123Z": the time in UTC with milliseconds (ISO 8601), so lines from
// machines in other time zones compare as they are.
std::string utcTimestamp(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count();
    // Division rounds towards zero, so times before 1970 need one second less: -1 ms gives second
    // -1 and, below, 999 ms, which prints as 23:59:59.999.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(((ms % 1000) + 1000) % 1000));
    return text;
}

}  // namespace

void FileLogSink::write(LogLevel level, std::string_view line) {
    std::string out = utcTimestamp(std::chrono::system_clock::now());
    out += level == LogLevel::Error ? " [error] " : level == LogLevel::Warning ? " [warning] " : " [info] ";
    out.append(line);
    out.push_back('\n');
    // The whole line goes out in one call, and stdio locks the stream for each call, so threads
    // need no mutex here to keep lines whole.
    std::fwrite(out.data(), 1, out.size(), file_);
    std::fflush(file_);
}

void CaptureLogSink::write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(line)});
}

// Returns a copy, so the caller can walk it while other threads go on logging.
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
void Log::warning(std::string_view line) { emit(LogLevel::Warning, line); }
void Log::error(std::string_view line) { emit(LogLevel::Error, line); }

// Duplicates are not filtered: a sink added twice gets each line twice, and removeSink then drops
// both entries.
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

// Removal goes by pointer, so other sinks, including an outer capture, stay attached.
ScopedLogCapture::~ScopedLogCapture() { Log::removeSink(sink_); }

}  // namespace hm
