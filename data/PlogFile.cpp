#include "data/PlogFile.h"

CPlogFile::CPlogFile() : CBaseData(DT_PLOGFILE)
{
}

QString* CPlogFile::GetString(int index)
{
    switch (index) {
    case 0: return FilePath.isEmpty() ? &FileName : &FilePath;
    case 1: return &FileName;
    default: return &OldFilePath;
    }
}

void CPlogFile::Reset()
{
    State = StateNone;
    FileLength = 0;
    FileOrder = -1;
    FileStream = QByteArray();
}
