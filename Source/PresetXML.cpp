/*
 * Turns programs into XML text and back. Writing nests a document element, a product element and
 * then one preset or a bank of them; each parameter becomes a child element with its value as an
 * attribute. Reading takes two steps: ParseChunk checks the text and fills a TinyXML document,
 * then ReadPresetElement copies one preset node into an existing program. The program's own
 * parameter map drives both directions, so a parameter's name is its key in the text. Numbers use
 * the classic locale both ways, so the decimal sign does not follow the user's settings.
 */
#include "PresetXML.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>

#include "ParameterTable.h"
#include "XmlMarkup.h"

namespace Quenvale {
namespace NRV_Reverb {

// These strings are part of the saved format. Elements and attributes are found by name, so after
// a rename the values in existing presets would be skipped without an error.
const char kChunkDocumentElement[] = "QuenvaleDocument";
const char kChunkProductElement[] = "QuenvaleReverb";
const char kChunkPresetElement[] = "Preset";
const char kChunkBankElement[] = "Bank";
const char kChunkCountAttribute[] = "Count";
const char kChunkVersionAttribute[] = "PresetVersion";
const char kChunkValueAttribute[] = "Value";
const char kChunkNameElement[] = "PresetName";

namespace {

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// TinyXML's global white-space setting: names keep their blanks. The
// preference store sets the same when it is made.
void KeepWhiteSpace() {
  // The static's initializer runs once, on the first call; the comma expression only gives it a
  // value to hold.
  static bool const once = (TiXmlBase::SetCondenseWhiteSpace(false), true);
  (void)once;
}

std::string PrintDocument(TiXmlDocument const& document) {
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  document.Accept(&printer);
  return printer.Str();
}

// A value as the chunk carries it: the parameter's own text, with the
// fewest significant digits (at least the stream's 6) that read back as the
// very same float or double, so that a save and a reload never move a value.
std::string ValueText(IParameter const& parameter) {
  AutoType const value = parameter.GetData();
  // The upper limit is max_digits10, 9 for float and 17 for double, enough for any finite value to
  // survive the round trip. Other types pass on the first turn. For example, 1.9952623f fails as
  // 1.99526 and 1.995262 and stops at 8 digits with 1.9952623.
  int const digits = value.type == AutoType::kDouble  ? std::numeric_limits<double>::max_digits10
                     : value.type == AutoType::kFloat ? std::numeric_limits<float>::max_digits10
                                                      : 6;
  std::string text;
  for (int precision = 6; precision <= digits; ++precision) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(precision);
    parameter.put(out);
    text = out.str();
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    bool same = true;
    if (value.type == AutoType::kFloat) {
      float back = 0.f;
      // Comparing the bytes, not the numbers, keeps -0 and 0 apart. If no turn matches, as with a
      // NaN that cannot be read back, the text of the last turn is returned.
      same = (in >> back) && std::memcmp(&back, &value.value.f, sizeof back) == 0;
    } else if (value.type == AutoType::kDouble) {
      double back = 0.0;
      same = (in >> back) && std::memcmp(&back, &value.value.d, sizeof back) == 0;
    }
    if (same) break;
  }
  return text;
}

// LinkEndChild hands each element to its parent, so the returned pointer belongs to the document
// and is valid only as long as it lives.
TiXmlElement* ChunkRoot(TiXmlDocument* document) {
  auto* root = new TiXmlElement(kChunkDocumentElement);
  document->LinkEndChild(root);
  auto* product = new TiXmlElement(kChunkProductElement);
  root->LinkEndChild(product);
  return product;
}

}  // namespace

bool CheckChunkMarkup(char const* text, std::size_t n) {
  static constexpr qvxml::MarkupBounds kChunkBounds{kMaxChunkSize, kMaxChunkDepth, kMaxChunkNodes,
                                                    kMaxChunkAttributes, false};
  return qvxml::CheckMarkup(text, n, kChunkBounds);
}

bool ParseChunk(void const* data, std::size_t size, TiXmlDocument* document) {
  if (!data || size == 0 || !document || size > kMaxChunkSize) return false;
  char const* const bytes = static_cast<char const*>(data);
  // The text ends at the first NUL or at size, whichever comes first, so data without a terminator
  // is not read past its end and bytes after a NUL are ignored.
  std::string text(bytes, ::strnlen(bytes, size));
  // The size and markup bounds are checked before TinyXML builds any nodes. The white-space
  // setting must also be in place before Parse, which applies it while reading text.
  if (text.empty() || !CheckChunkMarkup(text.data(), text.size())) return false;
  KeepWhiteSpace();
  document->Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  return !document->Error();
}

// An XML element name cannot hold a blank: "Cross Lo-Mid" becomes "Cross_Lo-Mid". Writer and
// reader both go through here, so they agree on the key.
std::string ParameterElementName(std::string const& parameterName) {
  std::string name = parameterName;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

// Values outside the int range are clamped, not refused: 3000000000 gives 2147483647. Digits
// followed by other text count up to that text, so "12abc" gives 12. On false, value is left
// untouched.
bool ReadIntegerAttribute(TiXmlElement const* element, char const* name, int* value) {
  if (!element || !name || !value) return false;
  char const* text = element->Attribute(name);
  if (!text) return false;
  while (IsSpace(static_cast<unsigned char>(*text))) ++text;
  char* end = nullptr;
  errno = 0;
  long long const v = std::strtoll(text, &end, 10);
  if (end == text) return false;
  *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
  return true;
}

// Updates the program in place. A parameter whose element or value is absent keeps what it had,
// and true means only that both pointers were given, not that anything was found.
bool ReadPresetElement(CPreset* program, TiXmlNode const* node, SPresetLoadChoices choices) {
  if (!program || !node) return false;

  // The values a user load may keep.
  float const dryLevel = program->GetData(kDryLevel).ConvertToFloat();
  // Taken before the loop below, which may overwrite them.
  float const wetLevel = program->GetData(kWetLevel).ConvertToFloat();
  float const bitDepth = program->GetData(kBitDepth).ConvertToFloat();
  bool const wetEnable = program->GetData(kWetLevelEnable).ConvertToBool();
  bool const dryEnable = program->GetData(kDryLevelEnable).ConvertToBool();

  // The loop goes over the program's parameters, not the node's children: unknown elements are
  // ignored, and of two with the same name the first counts.
  for (auto const& entry : program->GetParameterMap()) {
    IParameter* const parameter = entry.second;
    TiXmlNode const* child = node->FirstChild(ParameterElementName(parameter->GetName()).c_str());
    TiXmlElement const* element = child ? child->ToElement() : nullptr;
    char const* text = element ? element->Attribute(kChunkValueAttribute) : nullptr;
    if (!text) continue;
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    parameter->get(in);  // leading blanks skipped; a text that is no number changes nothing
  }

  TiXmlNode const* name = node->FirstChild(kChunkNameElement);
  // Without a name element, or with one that starts with something other than text, the old name
  // stays.
  if (name && name->ToElement()) {
    TiXmlNode const* first = name->FirstChild();
    if (first && first->ToText())
      program->SetPresetName(first->ValueStr());
    else if (!first)
      program->SetPresetName(std::string());  // "PresetName" without text: the empty name
  }

  // Keeping the user's levels takes precedence: the version is then not looked at, since all four
  // values are put back anyway.
  if (choices.ignoreDryWet) {
    program->SetData(kDryLevel, AutoType::MakeFloat(dryLevel));
    program->SetData(kWetLevel, AutoType::MakeFloat(wetLevel));
    program->SetData(kWetLevelEnable, AutoType::MakeBool(wetEnable));
    program->SetData(kDryLevelEnable, AutoType::MakeBool(dryEnable));
  } else if (TiXmlElement const* element = node->ToElement()) {
    int version = 0;
    // An old preset gets both level switches at their defaults, whatever its text said. A preset
    // without a version attribute is not treated as old.
    if (ReadIntegerAttribute(element, kChunkVersionAttribute, &version) && version <= kOldPresetVersion) {
      program->SetData(kDryLevelEnable, program->GetDataDefault(kDryLevelEnable));
      program->SetData(kWetLevelEnable, program->GetDataDefault(kWetLevelEnable));
    }
  }
  if (choices.ignoreBitDepth) program->SetData(kBitDepth, AutoType::MakeFloat(bitDepth));
  return true;
}

// The caller owns the returned element and normally links it into a document. Until release the
// unique_ptr frees it, with the children already linked, if something throws.
TiXmlElement* BuildPresetElement(CPreset const& program) {
  std::unique_ptr<TiXmlElement> preset(new TiXmlElement(kChunkPresetElement));
  preset->SetAttribute(kChunkVersionAttribute, kPresetVersion);
  for (auto const& entry : program.GetParameterMap()) {
    auto* element = new TiXmlElement(ParameterElementName(entry.second->GetName()));
    element->SetAttribute(kChunkValueAttribute, ValueText(*entry.second));
    preset->LinkEndChild(element);
  }
  auto* name = new TiXmlElement(kChunkNameElement);
  // An empty name is written as an element without text, which ReadPresetElement turns back into
  // the empty name.
  name->LinkEndChild(new TiXmlText(program.GetPresetName()));
  preset->LinkEndChild(name);
  return preset.release();
}

std::string BuildProgramChunk(CPreset const& program) {
  TiXmlDocument document;
  ChunkRoot(&document)->LinkEndChild(BuildPresetElement(program));
  return PrintDocument(document);
}

std::string BuildBankChunk(std::vector<CPreset const*> const& programs) {
  TiXmlDocument document;
  auto* bank = new TiXmlElement(kChunkBankElement);
  // The bank is linked before it is filled, so the document already owns it while the presets are
  // built. It takes the place a single preset has in BuildProgramChunk.
  ChunkRoot(&document)->LinkEndChild(bank);
  bank->SetAttribute(kChunkCountAttribute, int(programs.size()));
  for (CPreset const* program : programs)
    if (program) bank->LinkEndChild(BuildPresetElement(*program));
  return PrintDocument(document);
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
