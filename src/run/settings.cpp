/*
 * Defines the shared encode settings and run state.
 */
#include "run/settings.h"

EncodeSettings settings{};
RunState run_state{};
