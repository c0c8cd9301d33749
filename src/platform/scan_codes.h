#pragma once
// The PC scan codes by which the door tells the local keyboard's keys apart
// (`ConsoleKey::scan` of an Alt chord, the second character of an extended
// key's text).  The sysop's console commands, the consoles that make the
// keys and the tests all name them from here.

namespace vorda::scan {

// Alt with a letter: the letter's key on the PC keyboard's rows.
inline constexpr unsigned char kAltQ = 16, kAltW = 17, kAltE = 18, kAltR = 19, kAltT = 20, kAltY = 21,
                               kAltU = 22, kAltI = 23, kAltO = 24, kAltP = 25;
inline constexpr unsigned char kAltA = 30, kAltS = 31, kAltD = 32, kAltF = 33, kAltG = 34, kAltH = 35,
                               kAltJ = 36, kAltK = 37, kAltL = 38;
inline constexpr unsigned char kAltZ = 44, kAltX = 45, kAltC = 46, kAltV = 47, kAltB = 48, kAltN = 49,
                               kAltM = 50;
// Alt with the minus and the equals key of the top row.
inline constexpr unsigned char kAltMinus = 130, kAltEquals = 131;

// The cursor keys, extended keys without Alt.
inline constexpr unsigned char kUp = 72, kLeft = 75, kRight = 77, kDown = 80;

}  // namespace vorda::scan
