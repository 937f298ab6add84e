#pragma once
// read and verify after identification: the device is read, never written.

#include "run/RunScreen.h"
#include "run/OutputFile.h"
#include "run/Outcome.h"
#include "run/Reporter.h"
#include "core/Context.h"

namespace vt::cli {

// Reads the whole memory of the identified device into `file`.
Outcome ReadToFile(Context& c, RunScreen& screen, Reporter& reporter, OutputFile& file);

// Reads back what a flash of the decoded ImageBuffer would write and compares.
// `imageText` names the image in the result ("image 100 v2.4", "FILE v2.4").
Outcome VerifyImage(Context& c, RunScreen& screen, Reporter& reporter, const std::string& imageText);

}  // namespace vt::cli
