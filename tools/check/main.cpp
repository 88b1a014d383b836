// skyvane-check [DIR]: lists every problem of a Skyvane data folder (default: the current one) the
// way the game would meet it. Exit code 0 when the game can start with it, 1 when it cannot,
// 2 when DIR is no folder.
#include <unistd.h>

#include <cstdio>

#include "tools/check/DataCheck.h"

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: skyvane-check [DIR]\n");
        return 2;
    }
    const char* dir = argc == 2 ? argv[1] : ".";
    if (chdir(dir) != 0) {
        std::perror(dir);
        return 2;
    }
    DataCheck check;
    check.Run();
    for (const DataProblem& problem : check.Problems()) {
        if (problem.line > 0)
            std::printf("%s:%d: %s: %s\n", problem.file.c_str(), problem.line, problem.fatal ? "error" : "warning",
                        problem.reason.c_str());
        else
            std::printf("%s: %s: %s\n", problem.file.c_str(), problem.fatal ? "error" : "warning",
                        problem.reason.c_str());
    }
    const bool starts = check.GameCanStart();
    std::printf("%s: %zu problem%s; the game %s start\n", dir, check.Problems().size(),
                check.Problems().size() == 1 ? "" : "s", starts ? "can" : "cannot");
    return starts ? 0 : 1;
}
