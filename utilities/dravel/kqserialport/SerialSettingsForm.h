// The logic of the serial settings dialog (dialog 102): the records of every
// present port, which one is shown, loading and saving the controls, and OK.
// The dialog window binds its controls to SerialFormControls.
#pragma once

#include "PortData.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// String 101, shown when the baud text is not a whole number.
inline constexpr UINT IDS_ENTER_INTEGER = 101;
inline constexpr char kEnterIntegerText[] = "Please enter an integer.";

// The eighteen rates of the baud combo box, in order.
extern const int kBaudRates[18];

// What the controls of the dialog hold.
struct SerialFormControls {
  int dataBitsIndex = -1;  // radio group from 1017 ("7 ", "8"); -1: none checked
  int parityIndex = -1;    // radio group from 1010 ("None", "Odd", "Even")
  std::string baudText;    // combo 1009
  int stopBitsIndex = -1;  // radio group from 1015 ("1", "1.5", "2")
  int rtsCtsCheck = 0;     // check box 1020: 0, 1 or 2 (indeterminate)
  int xonXoffCheck = 0;    // check box 1019
  int dtrCheck = 0;        // check box 201 "DTR"
};

// A whole decimal number: blanks and tabs around it and a sign allowed, no
// other characters, and 0 only when the text starts with "0".
bool ParseDialogInteger(const std::string& text, int* value);

class CSerialSettingsForm {
 public:
  // Builds a record for every present port (defaults, then the stored text)
  // and shows the port the preset names, with the preset's values over the
  // stored ones; otherwise the first port (the preset's values unused).
  void Init(const std::string& preset, const std::vector<int>& presentPorts, const CProfileEx& profile);

  const std::vector<int>& Ports() const { return m_ports; }  // combo items, item data = port number
  int ShownIndex() const { return m_shown; }
  int ShownPort() const;

  // The controls for the shown record.
  SerialFormControls Load();
  // Reads the controls back into the shown record and marks it changed.
  // False, with the record untouched, when the baud text is not a whole
  // number: the dialog then says so and stays where it is.
  bool Save(const SerialFormControls& controls);
  // Selection change of the port combo: saves the shown record and shows the
  // record of the new item. False when the save failed (nothing switches).
  bool Select(int index, const SerialFormControls& controls);
  // OK: saves the shown record, then stores and applies every changed record
  // in ascending port order. False when the save failed (nothing stored).
  bool Ok(const SerialFormControls& controls, const CProfileEx& profile,
          const std::function<IPortSettingsTarget*(int port)>& portObject);

  CPortData* Record(int port);

 private:
  CPortData& Shown();

  std::vector<int> m_ports;
  std::map<int, CPortData> m_records;
  int m_shown = -1;
};
