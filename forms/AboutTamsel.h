#pragma once
// The About dialog: what the program is for and how to type byte codes.

#include "framework/TBevel.h"
#include "framework/TButton.h"
#include "framework/TForm.h"
#include "framework/TLabel.h"
#include "framework/TMemo.h"

#include <string>
#include <vector>

namespace tamsel {

class TAboutDlg : public TForm {
public:
    TButton* OKBtn;
    TBevel* Bevel1;
    TMemo* Memo1;
    TLabel* Label1;

    TAboutDlg();
};

// The one About dialog, made hidden at start-up and shown by the main
// window's About button.
extern TAboutDlg* AboutDlg;

// Memo1's text as stored (Windows-1251), and as shown, line by line.
std::string AboutTextBytes();
std::vector<std::string> AboutTextLines();

} // namespace tamsel
