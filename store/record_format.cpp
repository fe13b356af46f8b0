/*
 * Passes one output pointer through the field writers, each returning where the next byte goes;
 * the caller provides the room.
 */
#include "store/record_format.h"

namespace {

// A text field in quotes at full width.
template <std::size_t N>
char* writeQuoted(char* out, const FixedText<N>& field) {
  *out++ = '"';
  // One byte replaces one, so the width holds: a bin takes 4 bytes, 6 with its quotes.
  for (std::size_t i = 0; i < N; ++i) out[i] = field.bytes[i] == '"' ? '\'' : field.bytes[i];
  out += N;
  *out++ = '"';
  return out;
}

}  // namespace

char* writeRecordLine(char* out, const InventoryRecord& record) {
  out = writeQuoted(out, record.partNumber);
  *out++ = ',';
  out = writeQuoted(out, record.bin);
  *out++ = ',';
  out = writeFileNumber(out, record.have);
  *out++ = ',';
  out = writeFileNumber(out, record.want);
  *out++ = ',';
  out = writeQuoted(out, record.description);
  *out++ = ',';
  out = writeQuoted(out, record.price);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}
