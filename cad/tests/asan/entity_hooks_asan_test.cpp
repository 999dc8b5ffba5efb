// The carried-entity hooks under AddressSanitizer: IMAGE images carrying a
// counting entity are copied, assigned, appended, moved and reset; each copy
// carries an entity of its own and every entity is freed exactly once.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "AcEntityHooks.h"
#include "JImage.h"
#include "dbents.h"

namespace {
std::set<const void*> g_live;
int g_made = 0, g_freed = 0;

// A line that counts its copies; clone() keeps its tag.
class CountingLine : public AcDbLine {
public:
  explicit CountingLine(int tag) : m_tag(tag) {
    g_live.insert(this);
    g_made++;
  }
  ~CountingLine() override {
    EXPECT_EQ(1u, g_live.erase(this)) << "an entity freed twice or never made";
    g_freed++;
  }
  AcRxObject* clone() const override { return new CountingLine(m_tag); }
  int m_tag;
};

int tagOf(const JImage* img) { return static_cast<CountingLine*>(img->m_pEntity)->m_tag; }

JEntityImage* carrying(int tag) {
  auto* img = new JEntityImage;
  img->m_sOwner = L"AcDb";
  img->SetEntity(new CountingLine(tag));
  return img;
}

class EntityHooks : public ::testing::Test {
protected:
  void SetUp() override {
    g_live.clear();
    g_made = g_freed = 0;
    JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
  }
  void TearDown() override {
    JImage::SetEntityHooks(nullptr, nullptr);
    EXPECT_TRUE(g_live.empty()) << g_live.size() << " entities left";
    EXPECT_EQ(g_made, g_freed);
  }
};
}  // namespace

TEST_F(EntityHooks, NullSafe) {
  EXPECT_EQ(nullptr, PravikCloneCarriedEntity(nullptr));
  PravikFreeCarriedEntity(nullptr);
}

TEST_F(EntityHooks, CopiesAndAssignmentsCarryTheirOwnEntity) {
  JEntityImage a;
  a.SetEntity(new CountingLine(7));
  {
    JEntityImage b(a);
    ASSERT_NE(nullptr, b.m_pEntity);
    EXPECT_NE(a.m_pEntity, b.m_pEntity);
    EXPECT_EQ(7, tagOf(&b));
    JEntityImage c;
    c.SetEntity(new CountingLine(1));
    c = a;  // the old entity goes, a copy of a's comes
    EXPECT_NE(a.m_pEntity, c.m_pEntity);
    EXPECT_EQ(7, tagOf(&c));
    c = c;
    EXPECT_EQ(7, tagOf(&c));
    std::unique_ptr<JImage> d(a.Clone());
    EXPECT_NE(a.m_pEntity, d->m_pEntity);
    EXPECT_EQ(7, tagOf(d.get()));
    EXPECT_EQ(4u, g_live.size());
  }
  EXPECT_EQ(1u, g_live.size());
  a.SetEntity(nullptr);
  EXPECT_TRUE(g_live.empty());
}

TEST_F(EntityHooks, ListsAppendMoveAndReset) {
  JImageArray first;
  for (int tag = 1; tag <= 3; tag++) first.Add(carrying(tag));
  JImageArray second;
  second.Append(first);  // copies
  ASSERT_EQ(3, second.GetSize());
  for (int i = 0; i < 3; i++) {
    EXPECT_NE(first[i]->m_pEntity, second[i]->m_pEntity);
    EXPECT_EQ(i + 1, tagOf(second[i]));
  }
  EXPECT_EQ(6u, g_live.size());

  JImageArray third(second);
  JImageArray fourth;
  fourth.Add(carrying(9));
  fourth = third;
  EXPECT_EQ(12u, g_live.size());

  JImageArray moved;
  moved.AppendOwn(fourth);  // the pointers move, nothing is copied or freed
  EXPECT_EQ(0, fourth.GetSize());
  EXPECT_EQ(3, moved.GetSize());
  EXPECT_EQ(12u, g_live.size());

  moved.Reset();
  EXPECT_EQ(9u, g_live.size());
  third.RemoveImage(0);
  EXPECT_EQ(8u, g_live.size());
  second.Reset();
  first.Reset();
  third.Reset();
  EXPECT_TRUE(g_live.empty());
  EXPECT_EQ(g_made, g_freed);
}

TEST_F(EntityHooks, WithoutHooksACopyCarriesNothing) {
  JEntityImage a;
  a.SetEntity(new CountingLine(5));
  JImage::SetEntityHooks(nullptr, nullptr);
  {
    JEntityImage b(a);
    EXPECT_EQ(nullptr, b.m_pEntity);
    JImageArray list;
    list.Add(new JEntityImage(a));
    JImageArray copy(list);
    EXPECT_EQ(nullptr, copy[0]->m_pEntity);
    list.Reset();
  }
  EXPECT_EQ(1u, g_live.size());
  // nothing frees it without the hooks: hand it back to them
  JImage::SetEntityHooks(PravikCloneCarriedEntity, PravikFreeCarriedEntity);
  a.SetEntity(nullptr);
  EXPECT_TRUE(g_live.empty());
}
