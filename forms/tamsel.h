#pragma once
// The main window: the entry for byte-code text, the three views of the
// clipboard and the commands behind its buttons.

#include "framework/TButton.h"
#include "framework/TEdit.h"
#include "framework/TForm.h"
#include "framework/TLabel.h"
#include "framework/TMemo.h"
#include "framework/TRichEdit.h"

namespace tamsel {

class TMainForm : public TForm {
public:
    TEdit* BinEdit;
    TMemo* BinMemo;
    TButton* StClpBrdBtn;
    TLabel* Label1;
    TButton* ClrBinEditBtn;
    TButton* BinMemoRefreshBtn;
    TMemo* FormatsMemo;
    TLabel* Label2;
    TLabel* Label3;
    TRichEdit* RichEdit;
    TLabel* Label4;
    TButton* AboutBtn;

    void BinMemoRefreshBtnClick(TObject* Sender);
    void StClpBrdBtnClick(TObject* Sender);
    void ClrBinEditBtnClick(TObject* Sender);
    void AboutBtnClick(TObject* Sender);
    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);

    TMainForm();

private:
    // What the start-up refresh met, until the window first has the focus.
    bool startFailed_ = false;
    bool startWithheld_ = false;
};

// The one main window. It designates the window from before its
// construction runs (TApplication::CreateForm).
extern TMainForm* MainForm;

// Fills the three views of MainForm from the clipboard. A failure stops it
// at that step; the steps before it stay done.
void RefreshClpBrdView();

} // namespace tamsel
