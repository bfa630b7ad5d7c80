/*
 * Turns a result code into its constant's name by using the code itself as the index into a fixed
 * table.
 */
#include "foundation/result_code.h"

namespace {

// Order matters: the nullptr holds place 22, and without it ResultNoDc (23) and all later names
// would shift down by one.
constexpr const char* kNames[] = {
    "ResultOk",            "ResultSeekFailed",    "ResultBadArgument",   "ResultNullArgument",
    "ResultOutOfMemory",   "ResultNoData",        "ResultEntryTooLarge", "ResultNotSupported",
    "ResultBadRecordSize", "ResultNotLoaded",     "ResultBadHeader",     "ResultBufferTooSmall",
    "ResultNotOpen",       "ResultOpenFailed",    "ResultIoFailed",      "ResultNoBuffer",
    "ResultSeekOutOfRange", "ResultWrongState",   "ResultAllWritten",    "ResultNoPrimary",
    "ResultNotReady",      "ResultGetDcFailed",   nullptr,               "ResultNoDc",
    "ResultDibFailed",     "ResultNotRegistered", "ResultNoPixels",      "ResultBadPixelFormat",
    "ResultEmptyRect",     "ResultClippedAway",   "ResultNotBmp",        "ResultBadBitDepth",
    "ResultPngInit",
};
// Checks the count only, 33 entries for a last code of 32; swapped names still compile.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == ResultLastCode + 1, "one name per code");

}  // namespace

const char* ResultName(int code) {
  // The range tests must run before the lookup: -1 and 33 stop there, 22 at the null test.
  if (code < 0 || code > ResultLastCode || kNames[code] == nullptr) return "ResultUnknown";
  return kNames[code];
}
