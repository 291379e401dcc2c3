#pragma once
// The sheet the report is laid out on: US Letter, 8.5 by 11 inches, in the
// report's unit (a thousandth of an inch). The report is one tall strip of
// these sheets stacked top to bottom; the layout, the screen, the printer and
// the PDF all take the sheet's size from here.

struct KFX_Sheet {
  static constexpr int kWidth = 8500;
  static constexpr int kHeight = 11000;
};
