// The image encoders GDI+ offers, and the parameters of an encoding.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/runtime/types.h"

struct EncoderInfo {
  Text Clsid;
  Text FormatID;
  Text CodecName;
  Text DllName;
  Text FormatDescription;
  Text FilenameExtension;
  Text MimeType;
  std::uint32_t Flags = 0;
  std::uint32_t Version = 0;
  std::uint32_t SigCount = 0;
  std::uint32_t SigSize = 0;
  ByteSet SigPattern;
  ByteSet SigMask;
};

struct EncoderParameterEntry {
  Text Guid;
  std::uint32_t NumberOfValues = 0;
  std::uint32_t Type = 0;
  ByteSet Value;
};

struct EncoderParameterSet {
  std::uint32_t Count = 0;
  List<EncoderParameterEntry> Parameter;
};

// The installed encoders; 0 when GDI+ cannot tell.
std::int32_t GetImageEncoders(List<EncoderInfo>& encoders);
// The CLSID text of the first encoder writing `format` (compared as written), or "".
Text FindEncoderClsid(const Text& format);

// The GDI+ block for a parameter set, and what its values point into. Only as many
// parameters as the set holds are announced, whatever its Count says.
class EncoderParameterBlock {
 public:
  explicit EncoderParameterBlock(const EncoderParameterSet& set);
  const void* Data() const { return bytes_.data(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads a GDI+ parameter list block into a set.
void ReadEncoderParameters(const std::uint8_t* block, EncoderParameterSet& set);
