#pragma once

#include "platform/steps/StepWriter.h"

// The tool's steps follow the one rule for commands shown to root.
namespace InstallationWay {

using steps::Refusal;
using steps::Shown;
using steps::StepWriter;
using steps::Trusted;

// Whom a command shown to root may trust with its way: root alone. The data
// folder's owner, the settings' owner and a member running the tool may each
// change what its names lead to between the message and the run.
inline Trusted RootAlone() { return Trusted{{0}}; }

}  // namespace InstallationWay
