/*
 * Builds one fixed column of 19 read-only captions with a combo list beside each, fills the lists
 * from the sheet's column titles when the dialog opens, and writes the choice back into the
 * importer's column table on OK. Row r stands for importer field kRowFields[r]. Each list's index
 * 0 is the "none" entry, so list index = column + 1 and column = index - 1, where -1 means
 * unmapped. The titles are held by reference and the column table by pointer, so both must outlive
 * the dialog.
 */
#include "excel/FieldMappingDlg.h"

#include "excel/XlsImportAddress.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/CommonComboBox.h"
#include "ui/CommonEditCtrl.h"
#include "ui/CommonStaticCtrl.h"
#include "ui/ImageRgnButton.h"

namespace {

// The rows in the order of their captions, strings 10354-10372.
constexpr int kRowFields[CFieldMappingDlg::kRows] = {
    CXlsImportAddress::GivenName,      CXlsImportAddress::Email,          CXlsImportAddress::MobilePhone,
    CXlsImportAddress::HomePhone,      CXlsImportAddress::Group,          CXlsImportAddress::NickName,
    CXlsImportAddress::Company,        CXlsImportAddress::Department,     CXlsImportAddress::Position,
    CXlsImportAddress::CompanyPhone,   CXlsImportAddress::Fax,            CXlsImportAddress::HomeAddress,
    CXlsImportAddress::HomePostalCode, CXlsImportAddress::CompanyAddress, CXlsImportAddress::CompanyPostalCode,
    CXlsImportAddress::Birthday,       CXlsImportAddress::Solar,          CXlsImportAddress::Homepage,
    CXlsImportAddress::Memo,
};

// Parallel to kRowFields and used only to build object names; e.g. row 0's caption is named "edit"
// followed by the value of IDC_MAPPING_CAPTION_0.
constexpr int kCaptionIds[CFieldMappingDlg::kRows] = {
    IDC_MAPPING_CAPTION_0,  IDC_MAPPING_CAPTION_1,  IDC_MAPPING_CAPTION_2,  IDC_MAPPING_CAPTION_3,
    IDC_MAPPING_CAPTION_4,  IDC_MAPPING_CAPTION_5,  IDC_MAPPING_CAPTION_6,  IDC_MAPPING_CAPTION_7,
    IDC_MAPPING_CAPTION_8,  IDC_MAPPING_CAPTION_9,  IDC_MAPPING_CAPTION_10, IDC_MAPPING_CAPTION_11,
    IDC_MAPPING_CAPTION_12, IDC_MAPPING_CAPTION_13, IDC_MAPPING_CAPTION_14, IDC_MAPPING_CAPTION_15,
    IDC_MAPPING_CAPTION_16, IDC_MAPPING_CAPTION_17, IDC_MAPPING_CAPTION_18,
};
constexpr int kListIds[CFieldMappingDlg::kRows] = {
    IDC_MAPPING_LIST_0,  IDC_MAPPING_LIST_1,  IDC_MAPPING_LIST_2,  IDC_MAPPING_LIST_3,  IDC_MAPPING_LIST_4,
    IDC_MAPPING_LIST_5,  IDC_MAPPING_LIST_6,  IDC_MAPPING_LIST_7,  IDC_MAPPING_LIST_8,  IDC_MAPPING_LIST_9,
    IDC_MAPPING_LIST_10, IDC_MAPPING_LIST_11, IDC_MAPPING_LIST_12, IDC_MAPPING_LIST_13, IDC_MAPPING_LIST_14,
    IDC_MAPPING_LIST_15, IDC_MAPPING_LIST_16, IDC_MAPPING_LIST_17, IDC_MAPPING_LIST_18,
};

// One column of caption and list pairs.
constexpr int kLeft = 20;
constexpr int kCaptionWidth = 110;
constexpr int kListLeft = kLeft + kCaptionWidth + 10;
constexpr int kListWidth = 190;
// Leaves room below the title bar for the two header labels, which sit 24 pixels above the first
// row.
constexpr int kTop = CQDDialog::kCaptionHeight + 36;
constexpr int kRowPitch = 25;
constexpr int kRowHeight = 21;
// kListLeft is 20 + 110 + 10 = 140, so the dialog is 140 + 190 + 20 = 350 pixels wide.
constexpr int kWidth = kListLeft + kListWidth + 20;
// 19 rows at a 25-pixel pitch take 475 pixels, and 45 more below hold the OK and Cancel buttons.
constexpr int kHeight = kTop + CFieldMappingDlg::kRows * kRowPitch + 45;

} // namespace

CFieldMappingDlg::CFieldMappingDlg(const QStringList& titles, int* columns, QWidget* parent)
    : CQDDialog(parent), m_titles(titles), m_columns(columns)
{
    SetTitleId(IDS_10479);
    setFixedSize(kWidth, kHeight);

    auto* fieldLabel = new CCommonStaticCtrl(QStringLiteral("항목"), this);
    fieldLabel->setObjectName(QStringLiteral("static%1").arg(int(IDC_MAPPING_FIELD_LABEL)));
    fieldLabel->setGeometry(kLeft, kTop - 24, kCaptionWidth, 18);
    auto* columnLabel = new CCommonStaticCtrl(QStringLiteral("엑셀 열"), this);
    columnLabel->setObjectName(QStringLiteral("static%1").arg(int(IDC_MAPPING_COLUMN_LABEL)));
    columnLabel->setGeometry(kListLeft, kTop - 24, kListWidth, 18);

    for (int row = 0; row < kRows; ++row) {
        const int y = kTop + row * kRowPitch;
        auto* caption = new CCommonEditCtrl(this);
        caption->setObjectName(QStringLiteral("edit%1").arg(kCaptionIds[row]));
        // Captions are display-only and take no focus, so tabbing skips them.
        caption->setReadOnly(true);
        caption->setFocusPolicy(Qt::NoFocus);
        caption->setGeometry(kLeft, y, kCaptionWidth, kRowHeight);
        m_captions[row] = caption;
        auto* list = new CCommonComboBox(this);
        list->setObjectName(QStringLiteral("list%1").arg(kListIds[row]));
        list->setGeometry(kListLeft, y, kListWidth, kRowHeight);
        m_lists[row] = list;
    }
    m_ok = new CImageRgnButton(this, IDOK);
    m_ok->SetImage(4, 0);
    m_cancel = new CImageRgnButton(this, IDCANCEL);
    m_cancel->SetImage(6, 0);
}

int CFieldMappingDlg::FieldOfRow(int row)
{
    // A row outside 0-18 gives -1, the same value the column table uses for an unmapped field.
    return row >= 0 && row < kRows ? kRowFields[row] : -1;
}

int CFieldMappingDlg::DoModal()
{
    // Checked before exec, so the dialog never opens with nothing but the "none" entry to pick.
    if (m_titles.isEmpty()) {
        CUserPrompt::Current().ShowMessage(IDS_10329, CUserPrompt::LayoutOk, parent());
        return IDCANCEL;
    }
    // Any result other than IDOK, such as closing the window, is reported as IDCANCEL.
    return exec() == IDOK ? IDOK : IDCANCEL;
}

BOOL CFieldMappingDlg::OnInitDialog()
{
    const BOOL result = CQDDialog::OnInitDialog();
    // Cancel 70 pixels from the right and 30 from the bottom, OK 70 to its
    // left, 50 x 20 each.
    m_cancel->setGeometry(width() - 70, height() - 30, 50, 20);
    m_ok->setGeometry(width() - 140, height() - 30, 50, 20);
    const QString none = StringTableText(IDS_10353);
    for (int row = 0; row < kRows; ++row) {
        m_captions[row]->setText(StringTableText(IDS_10354 + row));
        m_lists[row]->clear();
        m_lists[row]->addItem(none);
        m_lists[row]->addItems(m_titles);
        // A stored column outside the titles preselects "none" (index 0). With five titles, column
        // 7 or -1 gives index 0, and column 2 gives index 3.
        const int column = m_columns[kRowFields[row]];
        m_lists[row]->setCurrentIndex(column >= 0 && column < m_titles.size() ? column + 1 : 0);
    }
    return result;
}

void CFieldMappingDlg::OnOK()
{
    // Row 0 is the name field (kRowFields[0] is GivenName). Without a column for it, the dialog
    // shows IDS_10330 and stays open.
    if (m_lists[0]->currentIndex() <= 0) {
        CUserPrompt::Current().ShowMessage(IDS_10330, CUserPrompt::LayoutOk, this);
        return;
    }
    // The dialog's "이름" is the whole name: no surname or middle-name
    // column is added to it.
    m_columns[CXlsImportAddress::Surname] = -1;
    m_columns[CXlsImportAddress::MiddleName] = -1;
    m_columns[CXlsImportAddress::TitleEnglish] = -1;
    m_columns[CXlsImportAddress::TitleKorean] = -1;
    // Every row is written, so a row left on "none" sets its field to -1 and drops any earlier
    // mapping.
    for (int row = 0; row < kRows; ++row)
        m_columns[kRowFields[row]] = m_lists[row]->currentIndex() - 1;
    // The base class closes the dialog only after the whole table has been written.
    CQDDialog::OnOK();
}
