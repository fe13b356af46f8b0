#pragma once
// The keyboard queue: keys pressed and not yet read, in the order they went
// down, including the key that ended a pause.

#include <deque>
#include <optional>
#include <string>

#include "terminal/terminal_device.h"

using KeyboardQueue = std::deque<Key>;

// Takes the first key of the queue, if any.
std::optional<Key> takeQueuedKey(KeyboardQueue& queue);

// A key as the text that a program reading waiting keys sees: its character,
// or '\0' and the key's PC scan code for a key without one. Keys that never
// wait in the queue (noCharacter, inputLost, endingSignal) give "".
std::string keyText(Key key);
