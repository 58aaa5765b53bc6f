// The extensions' reading of a DBusMenu layout sent by whatever process owns the service's name:
// children of the wrong type are left out, never read as items.
#include <gtest/gtest.h>

#include "menu_client.h"

namespace {

using vantorel::hosts::ItemFromLayout;
using vantorel::hosts::MenuItem;

struct Case {
  const char* name;
  const char* layout;  // GVariant text of (ia{sv}av)
  std::vector<std::string> childLabels;
};

class MenuLayout : public testing::TestWithParam<Case> {};

TEST_P(MenuLayout, KeepsOnlyChildrenThatAreItems) {
  GVariant* layout = g_variant_ref_sink(
      g_variant_parse(G_VARIANT_TYPE("(ia{sv}av)"), GetParam().layout, nullptr, nullptr, nullptr));
  ASSERT_NE(layout, nullptr);
  MenuItem root = ItemFromLayout(layout);
  g_variant_unref(layout);
  std::vector<std::string> labels;
  for (const MenuItem& child : root.children) labels.push_back(child.label);
  EXPECT_EQ(labels, GetParam().childLabels);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MenuLayout,
    testing::Values(
        Case{"Items",
             "(0, {}, [<(1, {'label': <'a'>}, @av [])>, <(2, {'label': <'b'>}, @av [])>])",
             {"a", "b"}},
        Case{"AStringChild", "(0, {}, [<'not an item'>, <(2, {'label': <'b'>}, @av [])>])", {"b"}},
        Case{"AnItemWithoutChildren", "(0, {}, [<(1, {'label': <'a'>})>])", {}},
        Case{"ANestedBadChild",
             "(0, {}, [<(1, {'label': <'a'>}, [<uint32 7>, <(3, {'label': <'c'>}, @av [])>])>])",
             {"a"}},
        Case{"ALabelOfTheWrongType", "(0, {}, [<(1, {'label': <uint32 5>}, @av [])>])", {""}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
