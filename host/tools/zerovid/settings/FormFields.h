// A settings form's field table. Each row ties one control of the dialog to
// one member of the form's field struct and says how the control holds it;
// a row may also name the profile value that keeps the field between
// showings, and the limits Apply checks the control against. The form
// shows its fields, reads them back, loads and saves them through the same
// rows: a field is listed once, and whatever is saved is loaded again.
#pragma once

#include <win/assert.h>
#include <win/types.h>

#include <array>
#include <span>
#include <string>
#include <variant>

#include "model/Text.h"
#include "settings/SettingsLogic.h"

enum class FieldKind {
  Check,     // a check box's state; an int member
  Position,  // a list's selected position, -1 for none; an int member
  Number,    // an edit with an unsigned number, shown "%u" and read from
             // its first line; a DWORD member
  Byte,      // a Number of at most 255: a larger one is refused on reading
             // and the field keeps its value
  Text,      // an edit's or a combo box's text; a std::string member
  Checks,    // a row of check boxes with consecutive ids from the row's id,
             // one per element; a CheckRow member
};

// When Apply checks a row's limits.
enum class RangeCheck { Never, Always, WhileEnabled };

using CheckRow = std::array<int, 6>;

template <class Fields>
using FieldMember = std::variant<int Fields::*, DWORD Fields::*, std::string Fields::*, CheckRow Fields::*>;

template <class Fields>
struct FormField {
  int id;
  FieldKind kind;
  FieldMember<Fields> member;
  // The profile value that keeps the field; null when it is not kept.
  const char* profileName = nullptr;
  // The number a missing profile value reads as (texts read as empty).
  DWORD profileDefault = 0;
  RangeCheck check = RangeCheck::Never;
  int minimum = 0;
  int maximum = 0;
};

namespace form_fields {

// The member of the row's own type; the table is wrong when it is not.
template <class T, class Fields>
T& Member(const FormField<Fields>& row, Fields& fields) {
  NV_ASSERT(std::holds_alternative<T Fields::*>(row.member), "a form row's kind does not match its member");
  return fields.*std::get<T Fields::*>(row.member);
}

template <class T, class Fields>
const T& Member(const FormField<Fields>& row, const Fields& fields) {
  NV_ASSERT(std::holds_alternative<T Fields::*>(row.member), "a form row's kind does not match its member");
  return fields.*std::get<T Fields::*>(row.member);
}

inline DWORD ReadNumber(const CDialogControls& controls, int id) {
  return ParseNumber(FirstLine(controls.GetText(id)));
}

}  // namespace form_fields

// Fills the controls from the fields, row by row.
template <class Fields>
void ShowFormFields(CDialogControls& controls, std::span<const FormField<Fields>> rows, const Fields& fields) {
  using namespace form_fields;
  for (const FormField<Fields>& row : rows) {
    switch (row.kind) {
      case FieldKind::Check: controls.SetCheck(row.id, Member<int>(row, fields)); break;
      case FieldKind::Position: controls.SetCurSel(row.id, Member<int>(row, fields)); break;
      case FieldKind::Number:
      case FieldKind::Byte: controls.SetText(row.id, FormatText("%u", Member<DWORD>(row, fields))); break;
      case FieldKind::Text: controls.SetText(row.id, Member<std::string>(row, fields)); break;
      case FieldKind::Checks: {
        const CheckRow& checks = Member<CheckRow>(row, fields);
        for (size_t i = 0; i < checks.size(); ++i) controls.SetCheck(row.id + static_cast<int>(i), checks[i]);
        break;
      }
    }
  }
}

// Reads every row's control into its field. Answers the id of the first
// Byte row whose control holds more than 255 (that field keeps its value;
// the others are read all the same), else 0.
template <class Fields>
int ReadFormFields(const CDialogControls& controls, std::span<const FormField<Fields>> rows, Fields& fields) {
  using namespace form_fields;
  int refused = 0;
  for (const FormField<Fields>& row : rows) {
    switch (row.kind) {
      case FieldKind::Check: Member<int>(row, fields) = controls.GetCheck(row.id); break;
      case FieldKind::Position: Member<int>(row, fields) = controls.GetCurSel(row.id); break;
      case FieldKind::Number: Member<DWORD>(row, fields) = ReadNumber(controls, row.id); break;
      case FieldKind::Byte: {
        const DWORD value = ReadNumber(controls, row.id);
        if (value <= 0xFF) {
          Member<DWORD>(row, fields) = value;
        } else if (refused == 0) {
          refused = row.id;
        }
        break;
      }
      case FieldKind::Text: Member<std::string>(row, fields) = controls.GetText(row.id); break;
      case FieldKind::Checks: {
        CheckRow& checks = Member<CheckRow>(row, fields);
        for (size_t i = 0; i < checks.size(); ++i) checks[i] = controls.GetCheck(row.id + static_cast<int>(i));
        break;
      }
    }
  }
  return refused;
}

// The kept fields from the profile section; a missing value reads as the
// row's default.
template <class Fields>
void LoadProfileFields(IDialogHost& host, const char* section, std::span<const FormField<Fields>> rows,
                       Fields& fields) {
  using namespace form_fields;
  for (const FormField<Fields>& row : rows) {
    if (row.profileName == nullptr) continue;
    if (row.kind == FieldKind::Text) {
      Member<std::string>(row, fields) = host.GetProfileString(section, row.profileName, "");
      continue;
    }
    const DWORD value =
        ParseNumber(host.GetProfileString(section, row.profileName, FormatText("%u", row.profileDefault).c_str()));
    switch (row.kind) {
      case FieldKind::Check:
      case FieldKind::Position: Member<int>(row, fields) = static_cast<int>(value); break;
      case FieldKind::Number: Member<DWORD>(row, fields) = value; break;
      case FieldKind::Byte: Member<DWORD>(row, fields) = value & 0xFF; break;
      case FieldKind::Text: break;  // read above
      case FieldKind::Checks: NV_ASSERT(false, "a row of check boxes is not kept in the profile"); break;
    }
  }
}

// The kept fields into the profile section, numbers in decimal.
template <class Fields>
void SaveProfileFields(IDialogHost& host, const char* section, std::span<const FormField<Fields>> rows,
                       const Fields& fields) {
  using namespace form_fields;
  for (const FormField<Fields>& row : rows) {
    if (row.profileName == nullptr) continue;
    std::string value;
    switch (row.kind) {
      case FieldKind::Check:
      case FieldKind::Position: value = FormatText("%d", Member<int>(row, fields)); break;
      case FieldKind::Number:
      case FieldKind::Byte: value = FormatText("%u", Member<DWORD>(row, fields)); break;
      case FieldKind::Text: value = Member<std::string>(row, fields); break;
      case FieldKind::Checks: NV_ASSERT(false, "a row of check boxes is not kept in the profile"); break;
    }
    host.WriteProfileString(section, row.profileName, value.c_str());
  }
}
