// Outcome of the foundation, graphics and text operations: 0 for success, a
// small positive number naming the failure. One table serves every layer, so
// a code passed up from a file operation through a codec keeps its meaning.
// Nothing throws; callers test for 0 and pass the first nonzero code on.
#pragma once

using ResultCode = int;

inline constexpr ResultCode ResultOk = 0;
inline constexpr ResultCode ResultSeekFailed = 1;
inline constexpr ResultCode ResultBadArgument = 2;
inline constexpr ResultCode ResultNullArgument = 3;
inline constexpr ResultCode ResultOutOfMemory = 4;
inline constexpr ResultCode ResultNoData = 5;
inline constexpr ResultCode ResultEntryTooLarge = 6;
inline constexpr ResultCode ResultNotSupported = 7;
inline constexpr ResultCode ResultBadRecordSize = 8;
inline constexpr ResultCode ResultNotLoaded = 9;
inline constexpr ResultCode ResultBadHeader = 10;
inline constexpr ResultCode ResultBufferTooSmall = 11;
inline constexpr ResultCode ResultNotOpen = 12;
inline constexpr ResultCode ResultOpenFailed = 13;
inline constexpr ResultCode ResultIoFailed = 14;
inline constexpr ResultCode ResultNoBuffer = 15;
inline constexpr ResultCode ResultSeekOutOfRange = 16;
inline constexpr ResultCode ResultWrongState = 17;
inline constexpr ResultCode ResultAllWritten = 18;
inline constexpr ResultCode ResultNoPrimary = 19;
inline constexpr ResultCode ResultNotReady = 20;
inline constexpr ResultCode ResultGetDcFailed = 21;
// 22 has never been given out; keep it free so old logs stay readable.
inline constexpr ResultCode ResultNoDc = 23;
inline constexpr ResultCode ResultDibFailed = 24;
inline constexpr ResultCode ResultNotRegistered = 25;
inline constexpr ResultCode ResultNoPixels = 26;
inline constexpr ResultCode ResultBadPixelFormat = 27;
inline constexpr ResultCode ResultEmptyRect = 28;
inline constexpr ResultCode ResultClippedAway = 29;
inline constexpr ResultCode ResultNotBmp = 30;
inline constexpr ResultCode ResultBadBitDepth = 31;
inline constexpr ResultCode ResultPngInit = 32;

inline constexpr ResultCode ResultLastCode = ResultPngInit;

// The constant's own name ("ResultOpenFailed"), for logs and test messages;
// "ResultUnknown" for 22 and anything outside 0..32.
const char* ResultName(int code);
