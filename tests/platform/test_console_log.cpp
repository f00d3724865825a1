// The console's log lines and the status line kept below them (a progress bar redrawn in place):
// log lines from several threads while the status line is redrawn each come out whole, and the
// screen ends with the status line on a line of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/log.h"

namespace hm {
namespace {

TEST(ConsoleLog, LinesFromThreadsPrintWholeAboveTheStatusLine) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* out = open_memstream(&buf, &len);
    ConsoleLogSink console(out, out);
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) console.write(LogLevel::Info, "line " + std::to_string(t) + "." + std::to_string(i));
        });
    for (int i = 0; i <= 100; ++i) ConsoleLogSink::showStatusLine(out, "[bar] " + std::to_string(i) + "%");
    for (auto& w : writers) w.join();
    ConsoleLogSink::endStatusLine();
    std::fclose(out);
    const std::string bytes(buf, len);
    std::free(buf);
    // What a terminal shows: a log line always starts after "\r\x1b[K" or a line break, and ends
    // with one; the status line is the last line.
    std::vector<std::string> screen(1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            screen.back().clear();
        } else if (bytes[i] == '\n') {
            screen.emplace_back();
        } else if (bytes.compare(i, 3, "\x1b[K") == 0) {
            i += 2;
        } else {
            screen.back().push_back(bytes[i]);
        }
    }
    screen.pop_back();
    ASSERT_EQ(screen.size(), static_cast<std::size_t>(kThreads * kLines + 1));
    EXPECT_EQ(screen.back(), "[bar] 100%");
    for (std::size_t i = 0; i + 1 < screen.size(); ++i) ASSERT_EQ(screen[i].rfind("line ", 0), 0u) << screen[i];
}

}  // namespace
}  // namespace hm
