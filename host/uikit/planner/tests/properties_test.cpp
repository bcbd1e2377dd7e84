// Typed properties and property lists: equality, conversions, archive forms
// and the readers' refusal of damaged bytes.
#include "planner_test_util.h"

namespace {

using Prop = CKitAppointmentProperty;

// Widens char by char without decoding, so it is right for ASCII text only.
std::u16string U16(const char* s) { return std::u16string(s, s + std::strlen(s)); }

TEST(PlannerProperties, Equality) {
  // The same three numbers in two orders, to show that image lists compare as sequences and not as
  // sets.
  CList<int, int> a, b;
  for (int i : {5, 2, 9}) a.AddTail(i);
  for (int i : {2, 5, 9}) b.AddTail(i);
  const struct {
    const char* what;
    CKitAppointmentBaseProperty* x;
    CKitAppointmentBaseProperty* y;
    BOOL equal;
  } cases[] = {
      {"same text", new Prop(CString("Meeting")), new Prop(CString("Meeting")), TRUE},
      {"text differing in case", new Prop(CString("Meeting")), new Prop(CString("meeting")), FALSE},
      {"date and span of one double", new Prop(COleDateTime(2.5)), new Prop(COleDateTimeSpan(2.5)), FALSE},
      {"numbers", new Prop(DWORD(7)), new Prop(DWORD(7)), TRUE},
      {"number and truth", new Prop(DWORD(1)), new Prop(true), FALSE},
      {"truth values", new Prop(true), new Prop(false), FALSE},
      {"images in order", new CKitAppointmentPropertyImages(a), new CKitAppointmentPropertyImages(a), TRUE},
      {"images in another order", new CKitAppointmentPropertyImages(a), new CKitAppointmentPropertyImages(b), FALSE},
      {"images and a number", new CKitAppointmentPropertyImages(a), new Prop(DWORD(3)), FALSE},
  };
  // Every pair is compared both ways, as IsEqual is virtual in effect on its left side and must
  // not depend on which operand asks. Each object belongs to one case and is deleted there.
  for (const auto& c : cases) {
    EXPECT_EQ(c.x->IsEqual(*c.y), c.equal) << c.what;
    EXPECT_EQ(c.y->IsEqual(*c.x), c.equal) << c.what;
    EXPECT_TRUE(c.x->IsEqual(*c.x));
    delete c.x;
    delete c.y;
  }

  // The two lists get the same ids in opposite order and must still be equal: properties are
  // matched by id, not by position.
  CKitAppointmentPropertyList l1, l2;
  l1.Add(0, new Prop(COleDateTime(D(2024, 5, 3))));
  l1.Add(2, new Prop(CString("x")));
  l2.Add(2, new Prop(CString("x")));
  l2.Add(0, new Prop(COleDateTime(D(2024, 5, 3))));
  EXPECT_TRUE(l1.IsEqual(l2));
  // The longer list is compared from both sides. A comparison that walked only the shorter list's
  // entries would find them all matched and miss id 5.
  l2.Add(5, new Prop(DWORD(1)));
  EXPECT_TRUE(l1.IsNotEqual(l2));
  EXPECT_FALSE(l2.IsEqual(l1));
  // Add refuses a present id and leaves the stored property in place.
  auto* pExtra = new Prop(CString("y"));
  // A successful Add hands the property to the list, while a refused one stays with the caller,
  // hence the delete.
  EXPECT_FALSE(l1.Add(2, pExtra));
  delete pExtra;
  EXPECT_STREQ(static_cast<Prop*>(l1.Get(2))->GetString().GetString(), "x");
  // A copy holds new objects of the same classes.
  CKitAppointmentPropertyList l3(l2);
  EXPECT_TRUE(l3.IsEqual(l2));
  // The two lists must not share a property, because each frees its own.
  EXPECT_NE(l3.Get(0), l2.Get(0));
}

// A value that can't be converted yields the type's zero value: 0 for a number, the zero date and
// false. An empty property gives an empty string.
TEST(PlannerProperties, GettersConvertAndNeverThrow) {
  Prop text(CString("42"));
  EXPECT_EQ(text.GetDWORD(), 42u);
  Prop word(CString("not a number"));
  EXPECT_EQ(word.GetDWORD(), 0u);
  EXPECT_EQ(word.GetDateTime().m_dt, 0.0);
  EXPECT_FALSE(word.GetBOOL());
  Prop empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_STREQ(empty.GetString().GetString(), "");
  // With the top bit set this value would be negative as a signed 32-bit number; the getter must
  // bring back the same bits.
  Prop number(DWORD(0xFF000000));
  EXPECT_EQ(number.GetDWORD(), 0xFF000000u);
  // The literal is split because a hex escape takes in all hex digits that follow, and the "c" of
  // "che" is one. The text is 6 bytes in UTF-8 but 5 UTF-16 units in the BSTR.
  Prop utf8(CString("K\xC3\xBC"
                    "che"));
  EXPECT_EQ(utf8.GetVariant().vt, VT_BSTR);
  EXPECT_EQ(SysStringLen(utf8.GetVariant().bstrVal), 5u);
  EXPECT_STREQ(utf8.GetString().GetString(), "K\xC3\xBC"
                                             "che");
}

TEST(PlannerProperties, ArchiveFormsAndRoundTrip) {
  CList<int, int> icons;
  for (int i : {5, 2, 9}) icons.AddTail(i);
  CKitAppointmentPropertyList list;
  list.Add(0, new Prop(COleDateTime(D(2024, 5, 3, 12))));
  list.Add(2, new Prop(CString("Hi")));
  list.Add(6, new CKitAppointmentPropertyImages(icons));
  list.Add(7, new Prop(true));
  list.Add(101, new Prop(COleDateTimeSpan(0.25)));
  list.Add(103, new Prop(DWORD(2)));

  Bytes bytes = Store([&](CArchive& ar) { ar.WriteObject(&list); });
  ByteWriter w;
  // The archive numbers classes and objects in one sequence: the list's class is 1, the list 2,
  // the property class 3 and the first property 4. Every entry is an id followed by an object.
  w.newClass("CKitAppointmentPropertyList").u32(6);
  w.u32(0).newClass("CKitAppointmentProperty").u16(VT_DATE).f64(D(2024, 5, 3, 12).m_dt);  // class 3, object 4
  std::u16string hi = U16("Hi");
  // 0x8003 is the class bit with index 3, naming the property class already written. The text
  // length is in bytes, so two UTF-16 units give 4.
  w.u32(2).u16(0x8003).u16(VT_BSTR).u32(4).u16(hi[0]).u16(hi[1]);
  // This class appears for the first time, so its name is written in full; then come the count and
  // the image numbers in list order.
  w.u32(6).newClass("CKitAppointmentPropertyImages").u32(3).u32(5).u32(2).u32(9);
  // True in a VARIANT_BOOL is -1, stored as 0xFFFF.
  w.u32(7).u16(0x8003).u16(VT_BOOL).u16(0xFFFF);
  // A span is stored as a plain double of days, 0.25 being six hours, and differs from a date by
  // its variant type alone.
  w.u32(101).u16(0x8003).u16(VT_R8).f64(0.25);
  w.u32(103).u16(0x8003).u16(VT_I4).u32(2);
  EXPECT_EQ(bytes, w.b);

  CKitAppointmentPropertyList* pRead = nullptr;
  // Load gives -1 when no archive exception was thrown and the cause otherwise; the damaged cases
  // below use the same rule. The list that ReadObject creates belongs to the test.
  EXPECT_EQ(Load(bytes, [&](CArchive& ar) {
              pRead = static_cast<CKitAppointmentPropertyList*>(ar.ReadObject(RUNTIME_CLASS(CKitAppointmentPropertyList)));
            }),
            -1);
  ASSERT_NE(pRead, nullptr);
  EXPECT_TRUE(pRead->IsEqual(list));
  delete pRead;

  CKitAppointmentPropertyList none;
  // Calling Serialize directly writes the contents without a class header, so an empty list is
  // just its zero count.
  EXPECT_EQ(Store([&](CArchive& ar) { none.Serialize(ar); }), ByteWriter().u32(0).b);
}

// Damaged property lists: each read fails with an archive exception and
// frees what it had read (the sanitizer reports any leak or double free).
TEST(PlannerProperties, DamagedListsAreRefused) {
  // Writes the list's own class header, so each body begins with the count. It also fixes the
  // numbering: the list is object 2 and a first property is object 4, which the cases with a bare
  // u16(2) or u16(4) refer back to, while u16(0) is a null object.
  auto list = [](auto&& body) {
    ByteWriter w;
    w.newClass("CKitAppointmentPropertyList");
    body(w);
    return w.b;
  };
  // Some cases turn on a limit: a byte count of 3 can't hold whole UTF-16 units, and 3e6 days lies
  // past 31 December 9999, day 2958465, the last date COleDateTime allows.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"odd text byte count", list([](ByteWriter& w) { w.u32(1).u32(2).newClass("CKitAppointmentProperty").u16(VT_BSTR).u32(3).u16('a').u8('b'); })},
      {"text count past the end", list([](ByteWriter& w) { w.u32(1).u32(2).newClass("CKitAppointmentProperty").u16(VT_BSTR).u32(0x7FFFFFF0); })},
      {"start carrying text", list([](ByteWriter& w) { w.u32(1).u32(0).newClass("CKitAppointmentProperty").u16(VT_BSTR).u32(0); })},
      {"rule span carrying a number", list([](ByteWriter& w) { w.u32(1).u32(107).newClass("CKitAppointmentProperty").u16(VT_R8).f64(1); })},
      {"icons as a number", list([](ByteWriter& w) { w.u32(1).u32(6).newClass("CKitAppointmentProperty").u16(VT_I4).u32(1); })},
      {"date outside the range", list([](ByteWriter& w) { w.u32(1).u32(1).newClass("CKitAppointmentProperty").u16(VT_DATE).f64(3e6); })},
      {"date not a number", list([](ByteWriter& w) { w.u32(1).u32(1).newClass("CKitAppointmentProperty").u16(VT_DATE).f64(std::nan("")); })},
      {"unknown variant type", list([](ByteWriter& w) { w.u32(1).u32(50).newClass("CKitAppointmentProperty").u16(VT_UNKNOWN); })},
      {"a property referred to twice",
       list([](ByteWriter& w) { w.u32(2).u32(50).newClass("CKitAppointmentProperty").u16(VT_I4).u32(1).u32(51).u16(4); })},
      {"the list inside itself", list([](ByteWriter& w) { w.u32(1).u32(50).u16(2); })},
      {"a null property", list([](ByteWriter& w) { w.u32(2).u32(50).newClass("CKitAppointmentProperty").u16(VT_I4).u32(1).u32(51).u16(0); })},
      {"one id twice", list([](ByteWriter& w) { w.u32(2).u32(50).newClass("CKitAppointmentProperty").u16(VT_I4).u32(1).u32(50).u16(0x8003).u16(VT_I4).u32(2); })},
      {"not a property", list([](ByteWriter& w) { w.u32(1).u32(50).newClass("CKitAppointmentPropertyList").u32(0); })},
      {"cut short", list([](ByteWriter& w) { w.u32(3).u32(50).newClass("CKitAppointmentProperty").u16(VT_I4).u32(1); })},
      {"images count past the end", list([](ByteWriter& w) { w.u32(1).u32(6).newClass("CKitAppointmentPropertyImages").u32(1000000); })},
  };
  for (const auto& c : cases) {
    CObject* pRead = nullptr;
    // If ReadObject throws, the assignment never happens and pRead stays null. The delete below
    // matters only when a damaged list was wrongly accepted, so that this failure doesn't also
    // leak.
    int cause = Load(c.bytes, [&](CArchive& ar) { pRead = ar.ReadObject(RUNTIME_CLASS(CKitAppointmentPropertyList)); });
    EXPECT_NE(cause, -1) << c.what;
    EXPECT_EQ(pRead, nullptr) << c.what;
    delete pRead;
  }
}

}  // namespace
