#pragma once

#include "platform/steps/StepWriter.h"

// The tool's steps follow the one rule for commands shown to root.
namespace InstallationWay {

using steps::Refusal;
using steps::Shown;
using steps::StepWriter;
using steps::Trusted;
using steps::WayNames;

}  // namespace InstallationWay
