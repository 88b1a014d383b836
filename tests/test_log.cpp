// The log file: header, pass-through formatting, closing line, and silence outside LogInit..LogClose.
#include <gtest/gtest.h>

#include "app/Log.h"
#include "tests/support/TempDir.h"

TEST(Log, WritesNothingBeforeInitOrAfterClose)
{
    TempDir dir;
    EXPECT_EQ(Log("before %d\n", 1), 0);
    testing::internal::CaptureStdout();
    LogInit(dir.File("log.txt").c_str(), "Skyvane", "$Date: 2007-04-15 15:02:26 -0400 (Sun, 15 Apr 2007) $");
    // This message has no newline, so the next one must continue on the same line: the log adds no
    // line breaks of its own.
    Log("start loading models and textues");
    Log("%s:%d\n", "next", 7);
    LogClose();
    // Still inside the capture, so a late message echoed to the console would break the comparison
    // below, as one in the file would.
    EXPECT_EQ(Log("after\n"), 0);
    std::string console = testing::internal::GetCapturedStdout();

    const std::string expected =
        "Skyvane V$Date: 2007-04-15 15:02:26 -0400 (Sun, 15 Apr 2007) $ \n\n-- Log Init...\n\n"
        "start loading models and textuesnext:7\n"
        "\n-- Closing Log...\n";
    EXPECT_EQ(ReadFile(dir.File("log.txt")), expected);
    EXPECT_EQ(console, expected);
}

TEST(Log, ReplacesAnEarlierLogAndFlushesEachMessage)
{
    TempDir dir;
    // Longer than the new text, so overwriting without truncating would leave a tail and fail the
    // exact match.
    ASSERT_TRUE(WriteFile(dir.File("log.txt"), "an old log that is much longer than the new one\n"));
    testing::internal::CaptureStdout();
    LogInit(dir.File("log.txt").c_str(), "T", "1");
    // 3.14159 rounds to 3.14 and is padded to five characters; "a" is padded on the right to
    // three.
    Log("%5.2f|%-3s|%c\n", 3.14159, "a", 'z');
    // Flushed: the file holds the message while the log is still open.
    EXPECT_EQ(ReadFile(dir.File("log.txt")), "T V1 \n\n-- Log Init...\n\n 3.14|a  |z\n");
    LogClose();
    testing::internal::GetCapturedStdout();
}

TEST(LogDeathTest, UnwritablePathPrintsPerrorAndExitsWithOne)
{
    TempDir dir;
    // The statement runs in a child process, so its exit doesn't end the test run; the text is
    // matched against stderr.
    EXPECT_EXIT(LogInit((dir.Path() + "/missing/folder/log.txt").c_str(), "Skyvane", "1"),
                testing::ExitedWithCode(1), "Can't init Logfile!\n: No such file or directory");
}
