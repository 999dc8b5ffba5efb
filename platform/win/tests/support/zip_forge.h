#pragma once
// Zip archives made by hand for tests, so that their headers can lie: each
// member's stated size, CRC, method and flags are written as given, its bytes
// stored or deflated (zlib, raw) as asked, whatever the names ("../x",
// "C:\x" …). The program that includes this links zlib.
#include <zlib.h>

#include <string>
#include <vector>

struct ZkForgedMember {
  std::string name;
  std::string data;
  bool deflate = false;
  long long statedSize = -1;  // -1: the data's own size
  unsigned long crcDelta = 0;  // added to the true CRC
  int method = -1;             // -1: 8 when deflated, else 0
  unsigned flags = 0;          // general purpose flags (bit 0: encrypted)
};

inline std::string ZkDeflateRaw(const std::string& in) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::string ZkForgeZip(const std::vector<ZkForgedMember>& members) {
  std::string out, central;
  auto u16 = [](std::string& s, unsigned long v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
  };
  auto u32 = [&](std::string& s, unsigned long v) {
    u16(s, v & 0xFFFF);
    u16(s, (v >> 16) & 0xFFFF);
  };
  for (const ZkForgedMember& m : members) {
    const std::string body = m.deflate ? ZkDeflateRaw(m.data) : m.data;
    const unsigned long crc =
        (crc32(0L, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())) + m.crcDelta) &
        0xFFFFFFFFul;
    const unsigned long stated = m.statedSize >= 0 ? static_cast<unsigned long>(m.statedSize) : m.data.size();
    const unsigned method = m.method >= 0 ? static_cast<unsigned>(m.method) : (m.deflate ? 8u : 0u);
    const unsigned long offset = out.size();
    // local header, then the central directory's entry
    for (std::string* s : {&out, &central}) {
      const bool local = s == &out;
      u32(*s, local ? 0x04034b50 : 0x02014b50);
      if (!local) u16(*s, 20);
      u16(*s, 20);
      u16(*s, m.flags);
      u16(*s, method);
      u16(*s, 0);
      u16(*s, 0x21);
      u32(*s, crc);
      u32(*s, body.size());
      u32(*s, stated);
      u16(*s, m.name.size());
      u16(*s, 0);
      if (!local) {
        u16(*s, 0);
        u16(*s, 0);
        u16(*s, 0);
        u32(*s, 0);
        u32(*s, offset);
      }
      *s += m.name;
    }
    out += body;
  }
  const unsigned long at = out.size();
  out += central;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, members.size() > 0xFFFF ? 0xFFFF : members.size());
  u16(out, members.size() > 0xFFFF ? 0xFFFF : members.size());
  u32(out, central.size());
  u32(out, at);
  u16(out, 0);
  return out;
}
