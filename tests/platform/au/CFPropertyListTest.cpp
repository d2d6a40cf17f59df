// The property-list stand-in: reference counts, conversions, and the XML
// form in memory and in files, including what a damaged text does.
#include "CFPropertyList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FifoRelease.h"

namespace {

// Owns one reference and drops it at the end of the scope. It does not retain, so give it the
// result of a Create call and not that of a Get call, whose reference belongs to the container. A
// null is allowed, since CFRelease takes it. Copying is deleted because two owners would release
// the same reference twice.
struct Ref {
  CFTypeRef p;
  explicit Ref(CFTypeRef o) : p(o) {}
  ~Ref() { CFRelease(p); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
};

// The caller owns the result, which is null when the bytes are not well-formed UTF-8. The text
// ends at its first zero byte.
CFStringRef Str(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }

// The length travels with the bytes, so zero bytes inside the data are kept.
CFDataRef Data(const std::string& bytes) {
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
}

std::string Text(CFDataRef d) {
  return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(d)), std::size_t(CFDataGetLength(d)));
}

// The data object is released on return, so the parsed value has to stand on its own. The caller
// owns that value; a refused text gives null.
CFPropertyListRef Parse(const std::string& xml) {
  Ref data(Data(xml));
  return CFPropertyListCreateWithData(nullptr, data.p, 0, nullptr, nullptr);
}

// The process id keeps test runs that go on at the same time from sharing a file.
std::string TempPath(const char* name) {
  return ::testing::TempDir() + "qv_cf_" + std::to_string(::getpid()) + "_" + name;
}

// A dictionary with every kind of value, and texts that are easy to lose.
CFMutableDictionaryRef Sample() {
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                       &kCFTypeDictionaryValueCallBacks);
  // The b and e after the umlaut are written as escapes because a hex escape takes in every hex
  // digit that follows: a plain b would become part of \xBC. The r is no hex digit and can stand
  // as it is.
  const char* texts[] = {"plain", "  two  spaces  ", "   ", "Raum \xC3\xBC\x62\x65r 180\xC2\xB0",
                         "<&>\"'", "tab\tline\nend", ""};
  const void* items[7];
  for (int i = 0; i < 7; ++i) items[i] = Str(texts[i]);
  Ref array(CFArrayCreate(nullptr, items, 7, &kCFTypeArrayCallBacks));
  // The array has taken its own references through its callbacks, so the ones from Str are given
  // back here.
  for (auto* item : items) CFRelease(static_cast<CFTypeRef>(item));
  CFDictionarySetValue(d, CFSTR("texts"), array.p);
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  // These lengths reach each base64 ending: 1 byte needs two padding signs, 2 bytes need one, 3
  // bytes need none, and 256 is 85 groups of three plus one byte. Zero gives an empty element.
  for (std::size_t n : {0u, 1u, 2u, 3u, 256u}) {
    Ref data(Data(bytes.substr(0, n)));
    Ref key(Str(("data" + std::to_string(n)).c_str()));
    CFDictionarySetValue(d, key.p, data.p);
  }
  // This is -(2^53 + 1), which a double cannot hold; the nearest one ends in 992. A reader or
  // writer that went through a double would change the last digit.
  const SInt64 big = -9007199254740993LL;
  const double real = 0.1;
  const Float32 small = 1.5848931e-5f;
  Ref n1(CFNumberCreate(nullptr, kCFNumberSInt64Type, &big));
  Ref n2(CFNumberCreate(nullptr, kCFNumberFloat64Type, &real));
  Ref n3(CFNumberCreate(nullptr, kCFNumberFloat32Type, &small));
  CFDictionarySetValue(d, CFSTR("integer"), n1.p);
  CFDictionarySetValue(d, CFSTR("real"), n2.p);
  CFDictionarySetValue(d, CFSTR("float"), n3.p);
  // The copy is taken before "inner" is set, so the dictionary does not contain itself. It shares
  // the values already stored and adds a nested level to the sample.
  CFMutableDictionaryRef inner = CFDictionaryCreateMutableCopy(nullptr, 0, d);
  CFDictionarySetValue(d, CFSTR("inner"), inner);
  CFRelease(inner);
  return d;
}

}  // namespace

TEST(CFPropertyList, ReferenceCountsFollowTheCreateAndGetRules) {
  CFStringRef s = Str("x");
  EXPECT_EQ(CFGetRetainCount(s), 1);
  // Even with null callbacks this dictionary holds a reference to its values, as the count of two
  // below shows.
  CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
  CFDictionarySetValue(d, CFSTR("k"), s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFDictionarySetValue(d, CFSTR("k"), s);  // replacing keeps one reference
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, d);
  EXPECT_EQ(CFGetRetainCount(s), 3);
  CFDictionaryRemoveValue(copy, CFSTR("k"));
  EXPECT_EQ(CFGetRetainCount(s), 2);
  EXPECT_EQ(CFDictionaryGetCount(copy), 0);
  CFRelease(copy);
  CFRelease(d);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRelease(s);
  CFRelease(nullptr);  // harmless
}

TEST(CFPropertyList, StringsAreWellFormedUTF8) {
  EXPECT_EQ(Str("\xC2"), nullptr);              // cut sequence
  EXPECT_EQ(Str("\xC0\xAF"), nullptr);          // overlong
  EXPECT_EQ(Str("\xED\xA0\x80"), nullptr);      // surrogate
  EXPECT_EQ(Str("\xF4\x90\x80\x80"), nullptr);  // past U+10FFFF
  Ref degree(Str("\xC2\xB0"));
  ASSERT_NE(degree.p, nullptr);
  // The length counts characters, not bytes: the two bytes C2 B0 are one.
  EXPECT_EQ(CFStringGetLength(degree.p), 1);
  // The text needs two bytes and a terminator. With room for two the call fails and leaves an
  // empty string, not half a character; with three it fits exactly.
  char small[2];
  EXPECT_FALSE(CFStringGetCString(degree.p, small, sizeof small, kCFStringEncodingUTF8));
  EXPECT_EQ(small[0], 0);
  char fits[3];
  EXPECT_TRUE(CFStringGetCString(degree.p, fits, sizeof fits, kCFStringEncodingUTF8));
  EXPECT_STREQ(fits, "\xC2\xB0");
  // This compares pointers: equal literals must give the same object.
  EXPECT_EQ(CFSTR("same"), CFSTR("same"));
}

TEST(CFPropertyList, NumbersConvertOnlyWithoutLoss) {
  const double half = 2.5;
  Ref real(CFNumberCreate(nullptr, kCFNumberFloat64Type, &half));
  SInt32 i = 7;
  // 2.5 has no integer value, so the call reports failure instead of cutting it to 2.
  EXPECT_FALSE(CFNumberGetValue(real.p, kCFNumberSInt32Type, &i));
  // 2^40 is beyond the range of 32 bits but fits in 64, so the same number fails the first
  // conversion and passes the second.
  const SInt64 wide = 1LL << 40;
  Ref big(CFNumberCreate(nullptr, kCFNumberSInt64Type, &wide));
  EXPECT_FALSE(CFNumberGetValue(big.p, kCFNumberSInt32Type, &i));
  SInt64 back = 0;
  EXPECT_TRUE(CFNumberGetValue(big.p, kCFNumberSInt64Type, &back));
  EXPECT_EQ(back, wide);
  const SInt32 negative = -5;
  Ref n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &negative));
  double d = 0;
  EXPECT_TRUE(CFNumberGetValue(n.p, kCFNumberFloat64Type, &d));
  EXPECT_EQ(d, -5.0);
}

TEST(CFPropertyList, XmlFormRoundTripsEveryValue) {
  Ref sample(Sample());
  Ref xml(CFPropertyListCreateData(nullptr, sample.p, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
  ASSERT_NE(xml.p, nullptr);
  const std::string text = Text(xml.p);
  EXPECT_EQ(text.find("<?xml"), 0u);
  EXPECT_NE(text.find("<plist version=\"1.0\">"), std::string::npos);
  EXPECT_NE(text.find("<key>integer</key>"), std::string::npos);
  EXPECT_NE(text.find("<integer>-9007199254740993</integer>"), std::string::npos);
  // Starts at zero so that the check below proves the reader filled it in.
  CFPropertyListFormat format = 0;
  Ref back(CFPropertyListCreateWithData(nullptr, xml.p, 0, &format, nullptr));
  ASSERT_NE(back.p, nullptr);
  EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
  EXPECT_TRUE(CFEqual(sample.p, back.p));
  // Float32 values come back exactly through the real's 17 digits.
  Float32 f = 0;
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFTypeRef>(CFDictionaryGetValue(back.p, CFSTR("float"))),
                               kCFNumberFloat32Type, &f));
  EXPECT_EQ(f, 1.5848931e-5f);
}

// A program name may hold any character a host or a file name gave it; the
// saved state must read back with the same text.
TEST(CFPropertyList, StringsWithControlCharactersRoundTrip) {
  // Starts at 1 because Str would end the text at a zero byte. XML 1.0 forbids most of these
  // characters, and a parser turns a bare carriage return into a line feed, so writing them out as
  // they are would not bring back the same text.
  for (int c = 1; c < 0x20; ++c) {
    for (const std::string& text : {std::string("a") + char(c) + "b" + char(c), std::string(1, char(c))}) {
      Ref value(Str(text.c_str()));
      Ref xml(CFPropertyListCreateData(nullptr, value.p, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
      ASSERT_NE(xml.p, nullptr) << c;
      Ref back(CFPropertyListCreateWithData(nullptr, xml.p, 0, nullptr, nullptr));
      ASSERT_NE(back.p, nullptr) << c << ": " << Text(xml.p);
      EXPECT_TRUE(CFEqual(value.p, back.p)) << c << ": " << Text(xml.p);
    }
  }
}

TEST(CFPropertyList, FileSurvivesAndAFailedWriteKeepsTheOldFile) {
  const std::string path = TempPath("state.plist");
  Ref sample(Sample());
  ASSERT_TRUE(QVCFPropertyListWriteToFile(sample.p, path.c_str()));
  Ref back(QVCFPropertyListCreateFromFile(path.c_str()));
  EXPECT_TRUE(CFEqual(sample.p, back.p));
  // A URL is no property-list value: nothing is written, the file stays.
  Ref p(Str("/x"));
  Ref url(CFURLCreateWithFileSystemPath(nullptr, p.p, kCFURLPOSIXPathStyle, false));
  EXPECT_FALSE(QVCFPropertyListWriteToFile(url.p, path.c_str()));
  // Reading again after the refused write must still give the first content, so the failure may
  // not empty or shorten the file.
  Ref still(QVCFPropertyListCreateFromFile(path.c_str()));
  EXPECT_TRUE(CFEqual(sample.p, still.p));
  std::remove(path.c_str());
  EXPECT_EQ(QVCFPropertyListCreateFromFile(path.c_str()), nullptr);
}

TEST(CFPropertyList, OnlyRegularFilesAreReadAndNeverWaitedFor) {
  const std::string fifo = TempPath("fifo.plist");
  // A leftover of the same name would make mkfifo fail.
  std::remove(fifo.c_str());
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  CFPropertyListRef p = nullptr;
  // An ordinary open of a FIFO for reading waits until someone opens it for writing. Nobody does
  // here, so the read has to give up by itself and return null.
  EXPECT_TRUE(qvtest::FinishesWithoutAWriter(fifo, [&] { p = QVCFPropertyListCreateFromFile(fifo.c_str()); }));
  EXPECT_EQ(p, nullptr);
  std::remove(fifo.c_str());
  EXPECT_EQ(QVCFPropertyListCreateFromFile(::testing::TempDir().c_str()), nullptr);  // a folder
}

TEST(CFPropertyList, DamagedTextsAreRefused) {
  const char* head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  // Most cases break one rule each. A repeated key is refused rather than letting the last value
  // win, "ABC" is no full base64 group of four, and the integer of twenty nines is above the
  // 64-bit maximum of about 9.22e18.
  const std::string cases[] = {
      "",
      "not xml at all",
      std::string(head) + "<dict><key>a</key></dict></plist>",                   // key without value
      std::string(head) + "<dict><key>a</key><string>x</string><key>a</key><string>y</string></dict></plist>",
      std::string(head) + "<dict><string>x</string></dict></plist>",              // value without key
      std::string(head) + "<data>AB=C</data></plist>",                            // data after padding
      std::string(head) + "<data>ABC</data></plist>",                             // length
      std::string(head) + "<data>A*BC</data></plist>",                            // alphabet
      std::string(head) + "<integer>12x</integer></plist>",
      std::string(head) + "<integer>99999999999999999999</integer></plist>",
      std::string(head) + "<real></real></plist>",
      std::string(head) + "<date>2020</date></plist>",
      std::string(head) + "<string>\xC3</string></plist>",                        // not UTF-8
      std::string(head) + "<string><b/></string></plist>",
      std::string(head) + "<string>a</string><string>b</string></plist>",         // two roots
      std::string(head) + "<dict><key>a</key><string>x</string></dict>",          // unclosed
      std::string("<?xml version=\"1.0\"?><other><string>a</string></other>"),
      std::string(head) + "<string>a\0b</string></plist>",
      // Malformed multi-byte sequences at the end of a name: refused before
      // the XML reader could step past the end of the text.
      std::string(head) + "<dict><key>name</key><string>x\t\t\xF7\xF0\xF6\xF6\xF6\xF6\xF1>\n",
      std::string(head) + "<dict><\xF0\x90",
  };
  for (const std::string& xml : cases) {
    CFPropertyListRef p = Parse(xml);
    EXPECT_EQ(p, nullptr) << xml;
    // Does nothing for the expected null, and frees the value if a case was accepted after all.
    CFRelease(p);
  }
  // The arrays are closed properly, so the depth of 200 is the reason for the refusal. The next
  // test reads 60 levels, so the limit lies between the two.
  std::string deep = head;
  for (int i = 0; i < 200; ++i) deep += "<array>";
  for (int i = 0; i < 200; ++i) deep += "</array>";
  deep += "</plist>";
  EXPECT_EQ(Parse(deep), nullptr);
}

TEST(CFPropertyList, DeeplyNestedTextsAreRefusedBeforeParsing) {
  // A few hundred KB of nested elements would overflow the stack inside the
  // XML parser; they are refused from memory and from a file alike. Values
  // nested as deeply as the reader takes them still read.
  const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  // Repeats the opening text depth times, then puts the inner text, then the closing text as
  // often. An empty closing text leaves the elements open, though the plist end tag still follows.
  const auto nested = [&](const char* open, const char* close, int depth, const char* inner) {
    std::string xml = head;
    for (int i = 0; i < depth; ++i) xml += open;
    xml += inner;
    for (int i = 0; i < depth; ++i) xml += close;
    return xml + "</plist>";
  };
  for (const std::string& xml : {nested("<array>", "</array>", 200000, ""),
                                 nested("<dict><key>k</key>", "</dict>", 100000, "<string>x</string>"),
                                 // unclosed: the parser recurses just as deep before it fails
                                 nested("<a>", "", 100000, "")}) {
    EXPECT_EQ(Parse(xml), nullptr);
    const std::string path = TempPath("deep.plist");
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(path, std::ios::binary) << xml;
    EXPECT_EQ(QVCFPropertyListCreateFromFile(path.c_str()), nullptr);
    std::remove(path.c_str());
  }
  Ref ok(Parse(nested("<array>", "</array>", 60, "<string>x</string>")));
  EXPECT_NE(ok.p, nullptr);
  // A UTF-8 byte order mark ahead of the XML declaration must not get the text refused.
  Ref bom(Parse("\xEF\xBB\xBF" + head + "<string>x</string></plist>"));
  EXPECT_NE(bom.p, nullptr);
}

TEST(CFPropertyList, ReadsBooleansAndWhiteSpaceInData) {
  Ref p(Parse("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>t</key><true/>"
              "<key>d</key><data>\n\tAAEC\n\tAw==\n</data></dict></plist>"));
  ASSERT_NE(p.p, nullptr);
  // A boolean reads as a number, with true giving 1.
  SInt32 t = 0;
  EXPECT_TRUE(CFNumberGetValue(static_cast<CFTypeRef>(CFDictionaryGetValue(p.p, CFSTR("t"))),
                               kCFNumberSInt32Type, &t));
  EXPECT_EQ(t, 1);
  // The dictionary keeps the reference, so this value is not wrapped in a Ref, which would release
  // it once too often.
  CFDataRef d = static_cast<CFTypeRef>(CFDictionaryGetValue(p.p, CFSTR("d")));
  // AAEC decodes to 0, 1, 2 and Aw== to 3, with the line breaks and tabs between them skipped. The
  // length 4 is given because the leading zero would otherwise end the expected string at once.
  EXPECT_EQ(Text(d), std::string("\0\1\2\3", 4));
}
