#pragma once

// Simple case folding of one UTF-16 unit, as the Qt window folds a QChar: what the natural
// order of names compares, so that both front-ends sort a folder alike.

char16_t CaseFolded(char16_t unit);
