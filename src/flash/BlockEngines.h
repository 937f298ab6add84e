#pragma once
// The block engines: write a range of device memory from ImageBuffer and read it back
// to verify it, retrying failed exchanges within one budget of 50 per call. They
// report only through OperationResult; the calling plan shows the message.

#include "core/Context.h"
#include "protocol/Commands.h"

namespace vt {

// Word-addressed devices, 8-byte blocks of four words from RangeStart to RangeEnd
// (inclusive, step 4), taking bytes from ImageBuffer[ImageOffset] on. Each accepted
// block adds one to ProgressCount, which the progress bar shows. OperationResult is
// set to -1 when the budget runs out and left alone otherwise.
void WriteWordBlocks(Context& c);
void VerifyWordBlocks(Context& c);

// Byte-addressed devices: WriteBlockSize-byte writes and VerifyBlockSize-byte reads
// from RangeStart to RangeEnd; the byte for address X is ImageBuffer[X]. Sets
// OperationResult: 0 for the whole range, -1 when the last unit of budget went on a
// refused or differing block, -2 when it went on a lost link; -1 at once for a block
// outside ImageBuffer or one whose request or reply would not fit a frame.
void WriteByteBlocks(Context& c);
void VerifyByteBlocks(Context& c);

// True once the user has asked the flash to stop: the flash is then marked
// interrupted and OperationResult set to -1. Looked at before every exchange of a
// flash, so that a stop never waits for more than the exchange under way.
bool FlashStopped(Context& c);

// Lets window events through. False when the user has asked the flash to stop
// (FlashStopped).
bool PumpEvents(Context& c);

// The exchange of every command a flash sends: false, with nothing sent, once the
// flash has been asked to stop.
bool FlashExchange(Context& c, std::uint32_t replyLength);

// The exchange of every write request: marks DeviceWriteBegun first, since once a
// write may have reached the device a run that stops leaves it partly written.
bool WriteExchange(Context& c, std::uint32_t replyLength);

}  // namespace vt
