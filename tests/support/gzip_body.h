// Replies whose body is sent gzip-compressed, for tests of decoded bodies.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <string>

namespace test_support {

// `size` zero bytes as one gzip member.
inline std::string GzipOfZeros(std::size_t size) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(1 << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  for (std::size_t left = size;;) {
    const std::size_t now = left < zeros.size() ? left : zeros.size();
    left -= now;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(now);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc = Z_OK;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof(buffer);
      rc = deflate(&stream, flush);
      out.append(buffer, sizeof(buffer) - stream.avail_out);
    } while (stream.avail_out == 0);
    if (flush == Z_FINISH && rc == Z_STREAM_END) break;
  }
  deflateEnd(&stream);
  return out;
}

// A 200 reply with "Transfer-Encoding: gzip, chunked" carrying `size` zero bytes.
inline std::string GzipChunkedReplyOfZeros(std::size_t size) {
  const std::string packed = GzipOfZeros(size);
  char length[32];
  std::snprintf(length, sizeof(length), "%zx\r\n", packed.size());
  return "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\nConnection: close\r\n\r\n" + std::string(length) +
         packed + "\r\n0\r\n\r\n";
}

}  // namespace test_support
