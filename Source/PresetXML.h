// The program and bank chunk: the XML text in which programs leave and enter
// the effect (host chunks, preset files).
//
//   <QuenvaleDocument>
//       <QuenvaleReverb>
//           <Preset PresetVersion="10200">          (a program), or
//           <Bank Count="10"> <Preset ...>... </Bank> (the 10 programs)
//               <DryLevel Value="1" />              one element per parameter,
//               ...                                 named by the parameter's
//               <PresetName>Init Programm</PresetName>   name, blanks as '_'
//
// Chunks come from hosts and from files: they are read from a NUL-terminated
// copy, only within bounds of size, nesting and node count, and TinyXML
// parses them byte by byte (no multi-byte decoding), so that any byte
// sequence reads safely and names keep their bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "CPreset.h"

namespace Quenvale {
namespace NRV_Reverb {

extern const char kChunkDocumentElement[];  // "QuenvaleDocument"
extern const char kChunkProductElement[];   // "QuenvaleReverb"
extern const char kChunkPresetElement[];    // "Preset"
extern const char kChunkBankElement[];      // "Bank"
extern const char kChunkCountAttribute[];   // "Count"
extern const char kChunkVersionAttribute[]; // "PresetVersion"
extern const char kChunkValueAttribute[];   // "Value"
extern const char kChunkNameElement[];      // "PresetName"

// The format version the writer puts in every "Preset"; a preset of
// kOldPresetVersion or below gets its dry and wet enables reset on load.
constexpr int kPresetVersion = 10200;
constexpr int kOldPresetVersion = 10101;

// Bounds of what the reader parses at all.
constexpr std::size_t kMaxChunkSize = 1 << 20;  // bytes
constexpr int kMaxChunkDepth = 16;              // nested elements (a bank needs 5)
constexpr int kMaxChunkNodes = 8192;            // markup items (a bank has about 330)
constexpr int kMaxChunkAttributes = 16;         // per element

// True when the text (n bytes, no NUL among them) stays within the bounds
// above and uses only the markup the reader accepts: elements with quoted
// attributes, matching end tags, comments, CDATA sections, an XML
// declaration with plain quoted values, and other "<!...>" or "<?...>" items
// without a '>' inside; no text outside the elements.
bool CheckChunkMarkup(char const* text, std::size_t n);

// Parses size bytes of a chunk into *document (which should be fresh). The
// chunk need not end in a NUL; it ends at its first NUL byte if it holds
// one. False for null data, size 0, a chunk over the bounds or refused by
// CheckChunkMarkup, and a parse error.
bool ParseChunk(void const* data, std::size_t size, TiXmlDocument* document);

// "Cross Lo-Mid" -> "Cross_Lo-Mid".
std::string ParameterElementName(std::string const& parameterName);

// Choices of a user load: keep the current dry/wet levels and enables, keep
// the current bit depth.
struct SPresetLoadChoices {
  bool ignoreDryWet = false;
  bool ignoreBitDepth = false;
};

// Reads one "Preset" node into the program: every parameter whose element
// holds a "Value" that starts with a number of the parameter's type takes it
// (clamped); "PresetName" sets the name (a "PresetName" without text: the
// empty name); then the choices and the version rule. Answers false only for
// a null program or node.
bool ReadPresetElement(CPreset* program, TiXmlNode const* presetNode, SPresetLoadChoices choices);

// The "Preset" element of a program (the caller owns it).
TiXmlElement* BuildPresetElement(CPreset const& program);

// The chunk text of one program; it begins with the "QuenvaleDocument" start
// tag and holds no '>' before the "QuenvaleReverb" start tag, as preset
// files need.
std::string BuildProgramChunk(CPreset const& program);

// The chunk text of a bank of programs, in order.
std::string BuildBankChunk(std::vector<CPreset const*> const& programs);

// The integer that an attribute's text starts with (leading white space
// skipped, saturated to the range of int); false when the attribute is
// missing or does not start with an integer.
bool ReadIntegerAttribute(TiXmlElement const* element, char const* name, int* value);

}  // namespace NRV_Reverb
}  // namespace Quenvale
