#include "PresetXML.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>

#include "ParameterTable.h"

namespace Quenvale {
namespace NRV_Reverb {

const char kChunkDocumentElement[] = "QuenvaleDocument";
const char kChunkProductElement[] = "QuenvaleReverb";
const char kChunkPresetElement[] = "Preset";
const char kChunkBankElement[] = "Bank";
const char kChunkCountAttribute[] = "Count";
const char kChunkVersionAttribute[] = "PresetVersion";
const char kChunkValueAttribute[] = "Value";
const char kChunkNameElement[] = "PresetName";

namespace {

// ---- the markup check
//
// It follows TinyXML's own reading of each item (where an item ends, what
// starts an element), so that the depth it counts is the depth TinyXML's
// recursive parser reaches; whatever it cannot follow exactly, it refuses.

bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// TinyXML takes every byte from 127 up as a letter.
bool IsNameStart(unsigned char c) { return c >= 127 || std::isalpha(c) || c == '_'; }
bool IsNameChar(unsigned char c) {
  return c >= 127 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
}

class CMarkupScanner {
 public:
  CMarkupScanner(char const* text, std::size_t n)
      : m_Text(reinterpret_cast<unsigned char const*>(text)), m_Size(n) {}

  bool Run() {
    while (m_Pos < m_Size) {
      unsigned char const c = m_Text[m_Pos];
      if (c == 0) return false;
      if (c != '<') {
        if (m_Open.empty() && !IsSpace(c)) return false;  // text outside the elements
        ++m_Pos;
        continue;
      }
      if (++m_Nodes > kMaxChunkNodes) return false;
      if (!Item()) return false;
    }
    return m_Open.empty();
  }

 private:
  bool StartsWith(char const* s, bool ignoreCase = false) const {
    std::size_t const n = std::strlen(s);
    if (m_Size - m_Pos < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      unsigned char a = m_Text[m_Pos + i], b = static_cast<unsigned char>(s[i]);
      if (ignoreCase) {
        a = static_cast<unsigned char>(std::tolower(a));
        b = static_cast<unsigned char>(std::tolower(b));
      }
      if (a != b) return false;
    }
    return true;
  }
  // Moves past the first occurrence of s at or after m_Pos.
  bool SkipPast(char const* s) {
    std::size_t const n = std::strlen(s);
    for (std::size_t i = m_Pos; i + n <= m_Size; ++i) {
      if (std::memcmp(m_Text + i, s, n) == 0) {
        m_Pos = i + n;
        return true;
      }
    }
    return false;
  }
  bool SkipSpace() {
    std::size_t const start = m_Pos;
    while (m_Pos < m_Size && IsSpace(m_Text[m_Pos])) ++m_Pos;
    return m_Pos != start;
  }
  bool ReadName(std::size_t* start, std::size_t* length) {
    *start = m_Pos;
    *length = 0;
    if (m_Pos >= m_Size || !IsNameStart(m_Text[m_Pos])) return false;
    while (m_Pos < m_Size && IsNameChar(m_Text[m_Pos])) ++m_Pos;
    *length = m_Pos - *start;
    return true;
  }
  // name ws* '=' ws* quoted value. In a declaration the value may hold no
  // quote, '<', '>', '=' or white space (TinyXML reads a declaration's items
  // by white space).
  bool Attribute(bool declaration) {
    std::size_t start, length;
    if (!ReadName(&start, &length)) return false;
    SkipSpace();
    if (m_Pos >= m_Size || m_Text[m_Pos] != '=') return false;
    ++m_Pos;
    SkipSpace();
    if (m_Pos >= m_Size) return false;
    unsigned char const quote = m_Text[m_Pos];
    if (quote != '"' && quote != '\'') return false;
    for (++m_Pos; m_Pos < m_Size && m_Text[m_Pos] != quote; ++m_Pos) {
      unsigned char const c = m_Text[m_Pos];
      if (declaration && (c == '"' || c == '\'' || c == '<' || c == '>' || c == '=' || IsSpace(c)))
        return false;
    }
    if (m_Pos >= m_Size) return false;
    ++m_Pos;
    return true;
  }

  bool Item() {
    if (StartsWith("<?xml", true)) {
      m_Pos += 5;
      for (;;) {
        bool const space = SkipSpace();
        if (StartsWith("?>")) {
          m_Pos += 2;
          return true;
        }
        if (!space || !Attribute(true)) return false;
      }
    }
    if (StartsWith("<!--")) {
      m_Pos += 4;
      return SkipPast("-->");
    }
    if (StartsWith("<![CDATA[")) {
      if (m_Open.empty()) return false;
      m_Pos += 9;
      return SkipPast("]]>");
    }
    if (StartsWith("</")) {
      if (m_Open.empty()) return false;
      m_Pos += 2;
      std::size_t start, length;
      if (!ReadName(&start, &length)) return false;
      auto const& open = m_Open.back();
      if (length != open.second || std::memcmp(m_Text + start, m_Text + open.first, length) != 0)
        return false;
      SkipSpace();
      if (m_Pos >= m_Size || m_Text[m_Pos] != '>') return false;
      ++m_Pos;
      m_Open.pop_back();
      return true;
    }
    if (m_Pos + 1 < m_Size && IsNameStart(m_Text[m_Pos + 1])) {
      ++m_Pos;
      std::size_t start = m_Pos, length = 0;
      ReadName(&start, &length);
      if (int(m_Open.size()) + 1 > kMaxChunkDepth) return false;
      for (int attributes = 0;;) {
        bool const space = SkipSpace();
        if (m_Pos >= m_Size) return false;
        if (m_Text[m_Pos] == '/') {
          if (m_Pos + 1 >= m_Size || m_Text[m_Pos + 1] != '>') return false;
          m_Pos += 2;
          return true;  // an empty element
        }
        if (m_Text[m_Pos] == '>') {
          ++m_Pos;
          m_Open.emplace_back(start, length);
          return true;
        }
        if (!space || ++attributes > kMaxChunkAttributes || !Attribute(false)) return false;
      }
    }
    // Any other "<!", "<?" or '<' item: TinyXML reads it up to the first '>'.
    ++m_Pos;
    return SkipPast(">");
  }

  unsigned char const* m_Text;
  std::size_t m_Size;
  std::size_t m_Pos = 0;
  int m_Nodes = 0;
  std::vector<std::pair<std::size_t, std::size_t>> m_Open;  // start and length of each open name
};

// TinyXML's global white-space setting: names keep their blanks. The
// preference store sets the same when it is made.
void KeepWhiteSpace() {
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

TiXmlElement* ChunkRoot(TiXmlDocument* document) {
  auto* root = new TiXmlElement(kChunkDocumentElement);
  document->LinkEndChild(root);
  auto* product = new TiXmlElement(kChunkProductElement);
  root->LinkEndChild(product);
  return product;
}

}  // namespace

bool CheckChunkMarkup(char const* text, std::size_t n) {
  if (!text || n > kMaxChunkSize) return false;
  return CMarkupScanner(text, n).Run();
}

bool ParseChunk(void const* data, std::size_t size, TiXmlDocument* document) {
  if (!data || size == 0 || !document || size > kMaxChunkSize) return false;
  char const* const bytes = static_cast<char const*>(data);
  std::string text(bytes, ::strnlen(bytes, size));
  if (text.empty() || !CheckChunkMarkup(text.data(), text.size())) return false;
  KeepWhiteSpace();
  document->Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  return !document->Error();
}

std::string ParameterElementName(std::string const& parameterName) {
  std::string name = parameterName;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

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

bool ReadPresetElement(CPreset* program, TiXmlNode const* node, SPresetLoadChoices choices) {
  if (!program || !node) return false;

  // The values a user load may keep.
  float const dryLevel = program->GetData(kDryLevel).ConvertToFloat();
  float const wetLevel = program->GetData(kWetLevel).ConvertToFloat();
  float const bitDepth = program->GetData(kBitDepth).ConvertToFloat();
  bool const wetEnable = program->GetData(kWetLevelEnable).ConvertToBool();
  bool const dryEnable = program->GetData(kDryLevelEnable).ConvertToBool();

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
  if (name && name->ToElement()) {
    TiXmlNode const* first = name->FirstChild();
    if (first && first->ToText())
      program->SetPresetName(first->ValueStr());
    else if (!first)
      program->SetPresetName(std::string());  // "PresetName" without text: the empty name
  }

  if (choices.ignoreDryWet) {
    program->SetData(kDryLevel, AutoType::MakeFloat(dryLevel));
    program->SetData(kWetLevel, AutoType::MakeFloat(wetLevel));
    program->SetData(kWetLevelEnable, AutoType::MakeBool(wetEnable));
    program->SetData(kDryLevelEnable, AutoType::MakeBool(dryEnable));
  } else if (TiXmlElement const* element = node->ToElement()) {
    int version = 0;
    if (ReadIntegerAttribute(element, kChunkVersionAttribute, &version) && version <= kOldPresetVersion) {
      program->SetData(kDryLevelEnable, program->GetDataDefault(kDryLevelEnable));
      program->SetData(kWetLevelEnable, program->GetDataDefault(kWetLevelEnable));
    }
  }
  if (choices.ignoreBitDepth) program->SetData(kBitDepth, AutoType::MakeFloat(bitDepth));
  return true;
}

TiXmlElement* BuildPresetElement(CPreset const& program) {
  std::unique_ptr<TiXmlElement> preset(new TiXmlElement(kChunkPresetElement));
  preset->SetAttribute(kChunkVersionAttribute, kPresetVersion);
  for (auto const& entry : program.GetParameterMap()) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    entry.second->put(out);
    auto* element = new TiXmlElement(ParameterElementName(entry.second->GetName()));
    element->SetAttribute(kChunkValueAttribute, out.str());
    preset->LinkEndChild(element);
  }
  auto* name = new TiXmlElement(kChunkNameElement);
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
  ChunkRoot(&document)->LinkEndChild(bank);
  bank->SetAttribute(kChunkCountAttribute, int(programs.size()));
  for (CPreset const* program : programs)
    if (program) bank->LinkEndChild(BuildPresetElement(*program));
  return PrintDocument(document);
}

}  // namespace NRV_Reverb
}  // namespace Quenvale
