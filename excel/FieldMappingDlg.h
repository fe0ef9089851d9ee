#pragma once
// The column choice of the address-book import: one row per planner field,
// its caption and a list of the sheet's column titles (or "선택하지 않음").
// OK writes the choice into the importer's column table.
#include "ui/QDDialog.h"

#include <QStringList>

class CCommonComboBox;
class CCommonEditCtrl;

class CFieldMappingDlg : public CQDDialog
{
    Q_OBJECT
public:
    static constexpr int kRows = 19;

    // titles: the sheet's column titles; columns: the importer's column per
    // field (CXlsImportAddress::Field), read to preselect and written on OK.
    CFieldMappingDlg(const QStringList& titles, int* columns, QWidget* parent = nullptr);

    // Runs the dialog. Without column titles there is nothing to choose
    // from: message 10329 and IDCANCEL.
    int DoModal();
    // The importer's field of a row.
    static int FieldOfRow(int row);

    CCommonEditCtrl* Caption(int row) const { return m_captions[row]; }
    CCommonComboBox* List(int row) const { return m_lists[row]; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    const QStringList& m_titles;
    int* m_columns;
    CCommonEditCtrl* m_captions[kRows] = {};
    CCommonComboBox* m_lists[kRows] = {};
    CImageRgnButton* m_ok = nullptr;
    CImageRgnButton* m_cancel = nullptr;
};
