#pragma once

// How long a test waits for a process, a window or an answer before it
// takes what it waits for as hung. It bounds a hang, never the machine's
// speed: a loaded build machine or a memory checker takes many times as
// long as a quiet one.
inline constexpr int kHangBoundMs = 5 * 60 * 1000;
