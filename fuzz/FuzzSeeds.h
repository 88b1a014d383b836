// The fuzz targets' seed corpora: each target writes its own seeds when fuzz/run-all asks for them.
#pragma once

#include <string>

// Writes `bytes` as the file `name` in the folder `dir`; a seed that cannot be written is left out.
void WriteSeed(const std::string& dir, const std::string& name, const std::string& bytes);

// Calls `makeSeeds` with the folder SKYVANE_FUZZ_MAKE_SEEDS names, when it is set: fuzz/run-all
// sets it for one run of each target before fuzzing. Called from LLVMFuzzerInitialize.
void MakeSeedsWhenAsked(void (*makeSeeds)(const std::string& dir));
