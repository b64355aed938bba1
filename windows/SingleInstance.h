#pragma once

// One viewer per user, as the design has it: the first start owns a named mutex for its whole
// life, and a later one hands its file to the first one's window (found by class and title)
// in a WM_COPYDATA record, and ends.

#include <string>
#include <vector>

enum class TInstanceRole {
    First,      // the viewer: it owns the mutex
    ShowItself, // the running viewer could not take the file: this start shows it itself
    Done,       // the file was handed over, or there was none: end with ExitStatus
};

struct TInstance {
    TInstanceRole Role = TInstanceRole::First;
    int ExitStatus = 0;
};

// arguments are the files of the command line, without the program's name and its options.
// A first argument that names no regular file is told on standard error, and nothing is sent.
// Without an answer within the wait (core/HandOff.h) the start says why and shows the file in
// a window of its own; if the running viewer ends meanwhile, this start becomes the viewer.
TInstance CheckSingleInstance(const std::vector<std::wstring>& arguments);

void CloseInstanceMutex();

// The window's answer to a record it queued: a ticket (from FirstHandOffTicket on) that the
// start then holds up in the message named here until the window answers 1, its file open or
// its box closed; the window gone first, the start says so and ends with 1. An answer below
// FirstHandOffTicket leaves nothing to wait for. Ticket 0 asks for the next ticket.
inline constexpr wchar_t HandOffDoneMessageName[] = L"TarnixTileSetViewer.HandOffDone";
inline constexpr unsigned FirstHandOffTicket = 2;
