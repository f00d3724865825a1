// The system log: ordinary lines, warnings and error lines, sent to every attached sink.
// Sinks: the console, a file, and a capture that tests read back. Safe to use from any thread.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

enum class LogLevel { Info, Warning, Error };

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view line) = 0;
};

// Ordinary lines to stdout; warnings and error lines to stderr, marked "warning: " and "error: ".
// A status line (a progress bar redrawn in place on a terminal) may be kept below them: each log
// line is then printed above it, on a line of its own, and the status line is drawn again after it.
class ConsoleLogSink : public LogSink {
public:
    explicit ConsoleLogSink(std::FILE* out = stdout, std::FILE* err = stderr) : out_(out), err_(err) {}
    void write(LogLevel level, std::string_view line) override;

    // Draws `line` over the status line on `out` (a terminal), in place.
    static void showStatusLine(std::FILE* out, std::string_view line);
    // Leaves the status line as it stands and moves on to a fresh line; later log lines follow it.
    static void endStatusLine();

private:
    std::FILE* out_;
    std::FILE* err_;
};

// Appends every line to a file, flushed per line so that a kill loses nothing already logged. Each
// line starts with the time in UTC, ISO 8601 with milliseconds ("2026-05-04T13:02:07.123Z
// [info] ...").
class FileLogSink : public LogSink {
public:
    explicit FileLogSink(const std::string& path);  // throws std::runtime_error if it cannot open
    ~FileLogSink() override;
    void write(LogLevel level, std::string_view line) override;

private:
    std::FILE* file_;
};

// Keeps every line in memory for tests.
class CaptureLogSink : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    void write(LogLevel level, std::string_view line) override;
    std::vector<Line> lines() const;
    std::vector<std::string> texts(LogLevel level) const;
    bool contains(std::string_view fragment) const;  // any line holding the fragment
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

class Log {
public:
    static void info(std::string_view line);
    static void warning(std::string_view line);  // something the run goes on without
    static void error(std::string_view line);

    static void addSink(std::shared_ptr<LogSink> sink);
    static void removeSink(const std::shared_ptr<LogSink>& sink);
    static void clearSinks();
};

// Outside text (server files, list lines, addresses, status lines) made fit for one log line:
// control bytes, backslashes and bytes that are not UTF-8 are escaped (\n, \x1b, ...), and a
// text longer than `limit` bytes is cut there, with a note of its full size. logQuote also puts
// it in double quotes (and escapes those inside). The limit counts the escaped text.
std::string logSafe(std::string_view text, std::size_t limit = 200);
std::string logQuote(std::string_view text, std::size_t limit = 200);

// Attaches a capture sink for the lifetime of the object (tests).
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CaptureLogSink& operator*() { return *sink_; }
    CaptureLogSink* operator->() { return sink_.get(); }

private:
    std::shared_ptr<CaptureLogSink> sink_;
};

}  // namespace hm
