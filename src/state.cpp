/*
 * Encodes every state as empty text; decoding leaves the state untouched.
 */
#include "state.h"
std::string encodeState(const state&) { return {}; }
void decodeState(std::string_view, state&) {}
