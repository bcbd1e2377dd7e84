// Running out of memory in the middle of an operation: every allocation an
// operation makes is failed in turn, and after each failure the string,
// collection or archive target must be as it was before the call. Leaks on
// those paths show up in the sanitizer's report when the program ends.
#include "mfc_test_support.h"

#include <win/allocationtest.h>

#include <functional>
#include <memory>

using nv::test::ForEachFailure;

namespace {

// Longer than a string keeps inline, so every copy of it allocates.
CString Long(int n) {
  // The same number gives the same text, so a check can rebuild the value it expects, as in
  // comparing element 2 with Long(2), instead of keeping a copy.
  CString s;
  s.Format("element %d, long enough to need storage of its own", n);
  return s;
}

// The "replace" case searches for the word "text", so it has to stay in this string for that case
// to have anything to replace.
const char kBefore[] = "the text before the operation, longer than the inline buffer";

template <class Target>
struct Case {
  // Goes into the trace of each expectation, telling which table row failed.
  const char* name;
  // Called once for the expected result and again for each attempt, so it must do the same thing
  // every time and not use up what it refers to.
  std::function<void(Target&)> op;
};

// Runs op on a fresh target with each of its allocations failing in turn;
// after each failure `changes` must find nothing changed (it describes what
// did). The run that succeeds must match a run made without any plan.
template <class Target>
void ExpectFailuresChangeNothing(const Case<Target>& c, const std::function<void(Target&)>& fill,
                                 const std::function<std::string(const Target&)>& changes,
                                 const std::function<bool(const Target&, const Target&)>& same) {
  SCOPED_TRACE(c.name);
  Target expected;
  fill(expected);
  c.op(expected);
  // Lives outside the lambdas so that the target outlasts a failed operation and can be examined.
  // The setup lambda replaces it, so changes left by one attempt can't reach the next.
  std::unique_ptr<Target> t;
  bool kept = true;
  int failures = ForEachFailure([&] { t = std::make_unique<Target>(), fill(*t); }, [&] { c.op(*t); },
                                [&](long nth) {
                                  std::string what = changes(*t);
                                  EXPECT_EQ(what, "") << "allocation " << nth << " failed";
                                  // An assignment, not a comparison: the verdict is returned to
                                  // ForEachFailure and also kept for the test after the loop.
                                  return kept = what.empty();
                                });
  // Without this, a case that never allocates would pass without having tested anything.
  EXPECT_GT(failures, 0) << "the operation made no allocation the plan could fail";
  // Once a check has found a change, the target may still be in that state, and comparing it would
  // only report the same trouble twice.
  if (kept) {
    EXPECT_TRUE(same(*t, expected)) << "the run without a failure differs";
  }
}

}  // namespace

TEST(AllocationFailure, StringKeepsItsText) {
  // Operands such as Long(1) are built inside the operation, so their allocations are part of it
  // too. Two cases pass the string's own buffer as the source, which must stay readable while the
  // result is built. FreeExtra before AppendChar trims spare room, so one character is enough to
  // require growth.
  const std::vector<Case<CString>> cases = {
      {"append", [](CString& s) { s += Long(1); }},
      {"append characters", [](CString& s) { s.Append(Long(1), 30); }},
      {"append one character to a full buffer", [](CString& s) { s.FreeExtra(), s.AppendChar('!'); }},
      {"insert", [](CString& s) { s.Insert(4, Long(2)); }},
      {"insert its own text", [](CString& s) { s.Insert(0, s.GetString()); }},
      {"replace", [](CString& s) { s.Replace("text", "much longer replacement"); }},
      {"format from itself", [](CString& s) { s.Format("%s / %s", s.GetString(), Long(3).GetString()); }},
      {"append format", [](CString& s) { s.AppendFormat(" %d %s", 42, Long(4).GetString()); }},
      {"assign", [](CString& s) { s = Long(5) + Long(6); }},
      {"buffer of a set length", [](CString& s) { s.GetBufferSetLength(400); }},
      {"preallocate", [](CString& s) { s.Preallocate(4000); }},
  };
  for (const auto& c : cases) {
    // The type is spelled out because a lambda can't be used to deduce the argument of a
    // std::function parameter. Both checks look at the text alone, so "preallocate" is not held to
    // any capacity.
    ExpectFailuresChangeNothing<CString>(
        c, [](CString& s) { s = kBefore; },
        [](const CString& s) { return s == kBefore ? std::string() : "text now \"" + std::string(s.str()) + "\""; },
        [](const CString& a, const CString& b) { return a == b; });
  }
}

namespace {

// ArrayChanges repeats these five elements, Long(0) to Long(4); change the two together.
void FillArray(CStringArray& a) {
  for (int i = 0; i < 5; ++i) a.Add(Long(i));
}

std::string ArrayChanges(const CStringArray& a) {
  // The size comes first, so the loop below can't index past the end of an array that shrank.
  if (a.GetSize() != 5) return "size now " + std::to_string(a.GetSize());
  for (int i = 0; i < 5; ++i)
    if (a[i] != Long(i)) return "element " + std::to_string(i) + " now \"" + std::string(a[i].str()) + "\"";
  return "";
}

bool SameArrays(const CStringArray& a, const CStringArray& b) {
  if (a.GetSize() != b.GetSize()) return false;
  for (INT_PTR i = 0; i < a.GetSize(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

TEST(AllocationFailure, ArrayKeepsItsElementsAndSize) {
  // Static, so the lambdas below can use it without a capture. It is emptied first because it
  // survives a repeated run of the test in one process, which would otherwise start with four
  // elements and end with eight.
  static CStringArray other;
  other.RemoveAll();
  for (int i = 10; i < 14; ++i) other.Add(Long(i));
  // Positions are chosen against the five filled elements: setting at 40 gives size 41, and two
  // copies at 9 give size 11 with a gap at 5 to 8. Inserting a[4] or the array itself makes the
  // source part of the storage being changed. "free extra" grows and shrinks back to five first,
  // so that wherever it fails, the visible content should still be the original.
  const std::vector<Case<CStringArray>> cases = {
      {"add", [](CStringArray& a) { a.Add(Long(7)); }},
      {"grow by set size", [](CStringArray& a) { a.SetSize(300); }},
      {"set at past the end", [](CStringArray& a) { a.SetAtGrow(40, Long(8)); }},
      {"insert copies in the middle", [](CStringArray& a) { a.InsertAt(2, Long(9), 3); }},
      {"insert copies past the end", [](CStringArray& a) { a.InsertAt(9, Long(9), 2); }},
      {"insert one of its own elements", [](CStringArray& a) { a.InsertAt(0, a[4], 2); }},
      {"insert an array", [](CStringArray& a) { a.InsertAt(1, &other); }},
      {"insert itself", [](CStringArray& a) { a.InsertAt(3, &a); }},
      {"append", [](CStringArray& a) { a.Append(other); }},
      {"copy", [](CStringArray& a) { a.Copy(other); }},
      {"free extra", [](CStringArray& a) { a.SetSize(200), a.SetSize(5), a.FreeExtra(); }},
  };
  for (const auto& c : cases) ExpectFailuresChangeNothing<CStringArray>(c, FillArray, ArrayChanges, SameArrays);
}

namespace {

void FillList(CStringList& l) {
  for (int i = 0; i < 4; ++i) l.AddTail(Long(i));
}

std::string ListChanges(const CStringList& l) {
  if (l.GetCount() != 4) return "count now " + std::to_string(l.GetCount());
  int i = 0;
  // GetNext moves pos on, so the loop header advances only the expected number.
  for (POSITION pos = l.GetHeadPosition(); pos != nullptr; ++i)
    if (l.GetNext(pos) != Long(i)) return "entry " + std::to_string(i) + " changed";
  if (l.GetTail() != Long(3)) return "tail changed";  // the links both ways are intact
  return "";
}

bool SameLists(const CStringList& a, const CStringList& b) {
  if (a.GetCount() != b.GetCount()) return false;
  // The counts are equal here, so q has an entry for each one p reaches.
  for (POSITION p = a.GetHeadPosition(), q = b.GetHeadPosition(); p != nullptr;)
    if (a.GetNext(p) != b.GetNext(q)) return false;
  return true;
}

void FillMap(CMapStringToString& m) {
  // Values start at 100 to stay distinct from the keys, so a mix-up of the two shows.
  for (int i = 0; i < 4; ++i) m.SetAt(Long(i), Long(100 + i));
}

std::string MapChanges(const CMapStringToString& m) {
  if (m.GetCount() != 4) return "count now " + std::to_string(m.GetCount());
  // With the count known to be four, finding these four different keys also rules out a stray one.
  for (int i = 0; i < 4; ++i) {
    CString value;
    if (!m.Lookup(Long(i), value)) return "key " + std::to_string(i) + " gone";
    if (value != Long(100 + i)) return "value of key " + std::to_string(i) + " now \"" + std::string(value.str()) + "\"";
  }
  return "";
}

bool SameMaps(const CMapStringToString& a, const CMapStringToString& b) {
  if (a.GetCount() != b.GetCount()) return false;
  CString key, value, other;
  // Looks keys up instead of walking both maps in step, since iteration order is no part of a
  // map's content. Equal counts make the one-way search enough.
  for (POSITION pos = a.GetStartPosition(); pos != nullptr;) {
    a.GetNextAssoc(pos, key, value);
    if (!b.Lookup(key, other) || other != value) return false;
  }
  return true;
}

// The archive form of a collection, to load into one that has content.
template <class T>
Bytes Stored(const std::function<void(T&)>& fill) {
  T source;
  fill(source);
  return StoreBytes([&](CArchive& ar) { source.Serialize(ar); });
}

}  // namespace

TEST(AllocationFailure, ListAndMapKeepTheirEntries) {
  static CStringList otherList;
  otherList.RemoveAll();
  otherList.AddTail(Long(20));
  otherList.AddTail(Long(21));
  // Loading adds to the four entries present, giving six. If the second entry fails, the first
  // must be taken out again, as ListChanges accepts only the original four.
  static const Bytes listBytes = Stored<CStringList>([](CStringList& l) { l.AddTail(Long(30)), l.AddTail(Long(31)); });
  const std::vector<Case<CStringList>> lists = {
      {"add at the tail", [](CStringList& l) { l.AddTail(Long(9)); }},
      {"add at the head", [](CStringList& l) { l.AddHead(Long(9)); }},
      {"insert after the head", [](CStringList& l) { l.InsertAfter(l.GetHeadPosition(), Long(9)); }},
      {"add a list", [](CStringList& l) { l.AddTail(&otherList); }},
      {"load more entries", [](CStringList& l) { LoadBytes(listBytes, [&](CArchive& ar) { l.Serialize(ar); }); }},
  };
  for (const auto& c : lists) ExpectFailuresChangeNothing<CStringList>(c, FillList, ListChanges, SameLists);

  // Loaded entries join the map; one of them replaces an existing value.
  static const Bytes mapBytes = Stored<CMapStringToString>([](CMapStringToString& m) {
    m.SetAt(Long(40), Long(41));
    // The only key already in the filled map: its value goes from Long(101) to Long(42), and four
    // entries become six. A failure after this replacement must bring Long(101) back as well as
    // drop the new keys.
    m.SetAt(Long(1), Long(42));
    m.SetAt(Long(43), Long(44));
  });
  const std::vector<Case<CMapStringToString>> maps = {
      {"set a new key", [](CMapStringToString& m) { m.SetAt(Long(9), Long(10)); }},
      {"set an existing key", [](CMapStringToString& m) { m.SetAt(Long(2), Long(11)); }},
      {"index a new key", [](CMapStringToString& m) { m[Long(9)]; }},
      {"load more entries",
       [](CMapStringToString& m) { LoadBytes(mapBytes, [&](CArchive& ar) { m.Serialize(ar); }); }},
  };
  for (const auto& c : maps) ExpectFailuresChangeNothing<CMapStringToString>(c, FillMap, MapChanges, SameMaps);
}

// --- archive -----------------------------------------------------------------

namespace {

// A tree node that owns its children (a list of them) and names each with
// attributes; the parent pointer refers back into the graph.
class CAllocNode : public CObject {
  DECLARE_SERIAL(CAllocNode)

 public:
  ~CAllocNode() override {
    // GetNext steps past the entry before its child is deleted. Deletion runs down the tree
    // through each child's own destructor; the parent is never deleted from here.
    for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) delete m_children.GetNext(pos);
  }
  void Serialize(CArchive& ar) override {
    // Both directions go through attributes, name, parent, count and children in this order; a
    // change to one branch needs the same change in the other.
    m_attributes.Serialize(ar);
    if (ar.IsStoring()) {
      // A child is stored from within its parent's Serialize, when the archive already knows the
      // parent, so this writes a reference back and doesn't recurse.
      ar << m_name << m_pParent;
      ar.WriteCount(static_cast<DWORD_PTR>(m_children.GetCount()));
      for (POSITION pos = m_children.GetHeadPosition(); pos != nullptr;) ar << m_children.GetNext(pos);
    } else {
      ar >> m_name >> m_pParent;
      DWORD_PTR n = ar.ReadCount();
      for (DWORD_PTR i = 0; i < n; ++i) {
        CAllocNode* pChild = nullptr;
        ar >> pChild;
        // AddTail allocates and may throw, and then this deletes the child. Releasing before
        // AddTail would leak it in that case; not releasing at all would delete a child the list
        // still holds.
        std::unique_ptr<CAllocNode> own(pChild);  // until the list holds it
        m_children.AddTail(pChild);
        own.release();
      }
    }
  }
  // Add(10) makes a child named Long(10) with the attribute Long(11) set to Long(12), numbers
  // ExpectTree relies on. Returning the child lets calls be chained to go a level deeper.
  CAllocNode* Add(int n) {
    auto* child = new CAllocNode;
    child->m_name = Long(n);
    child->m_pParent = this;
    child->m_attributes.SetAt(Long(n + 1), Long(n + 2));
    m_children.AddTail(child);
    return child;
  }
  CString m_name;
  // Not owned; null at the root.
  CAllocNode* m_pParent = nullptr;
  CTypedPtrList<CObList, CAllocNode*> m_children;
  CMapStringToString m_attributes;
};
IMPLEMENT_SERIAL(CAllocNode, CObject, 1)

void ExpectTree(const CAllocNode& root) {
  EXPECT_EQ(root.m_name, Long(0));
  // ASSERT leaves only this function, so callers go on and must look at the test's failure state
  // themselves.
  ASSERT_EQ(root.m_children.GetCount(), 3);
  int n = 10;
  for (POSITION pos = root.m_children.GetHeadPosition(); pos != nullptr; n += 10) {
    CAllocNode* child = root.m_children.GetNext(pos);
    EXPECT_EQ(child->m_name, Long(n));
    // For a loaded tree this shows that the back reference led to the new parent, not to the
    // stored one or a second copy.
    EXPECT_EQ(child->m_pParent, &root);
    ASSERT_EQ(child->m_children.GetCount(), 1);
    EXPECT_EQ(child->m_children.GetHead()->m_pParent, child);
    CString value;
    EXPECT_TRUE(child->m_attributes.Lookup(Long(n + 1), value));
    EXPECT_EQ(value, Long(n + 2));
  }
}

}  // namespace

TEST(AllocationFailure, ArchiveLoadOfAGraphFailsCleanly) {
  CAllocNode root;
  root.m_name = Long(0);
  // Children 10, 20 and 30 each get one child of their own: 15, 25 and 35.
  for (int n = 10; n <= 30; n += 10) root.Add(n)->Add(n + 5);

  // A failed store leaves the graph it was to store as it was.
  Bytes bytes;
  // No setup is needed, since storing should not alter the graph. bytes is assigned only when
  // StoreBytes returns, so a failed attempt leaves it empty.
  int storeFailures = ForEachFailure(
      nullptr, [&] { bytes = StoreBytes([&](CArchive& ar) { ar << &root; }); },
      [&](long nth) {
        SCOPED_TRACE(nth);
        ExpectTree(root);
        // ExpectTree returns nothing, so its outcome is read from the test's failure state.
        return !::testing::Test::HasFailure();
      });
  EXPECT_GT(storeFailures, 0);
  ASSERT_FALSE(bytes.empty());

  // A failed load gives nothing back: the target keeps its old value and the
  // half-built graph is deleted (object creation, buffers, names, lists and
  // maps all fail in turn).
  CAllocNode* const kOld = &root;
  // The address of root serves as the marker for "not assigned": root stays alive, so no loaded
  // object can have the same address.
  CAllocNode* loaded = kOld;
  int loadFailures = ForEachFailure(
      nullptr,
      [&] {
        LoadBytes(bytes, [&](CArchive& ar) {
          CAllocNode* pNew = nullptr;
          ar >> pNew;
          // Reached only if the extraction didn't throw, so a changed value after a failure means
          // the load returned as if it had succeeded.
          loaded = pNew;
        });
      },
      [&](long) {
        EXPECT_EQ(loaded, kOld);
        return loaded == kOld;
      });
  EXPECT_GT(loadFailures, 0);
  // Must stop the test before ownership is taken: loaded would otherwise still point to root, a
  // local object that must not be deleted.
  ASSERT_NE(loaded, kOld);
  std::unique_ptr<CAllocNode> own(loaded);
  ExpectTree(*loaded);
}
