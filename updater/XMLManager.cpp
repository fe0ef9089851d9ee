#include "updater/XMLManager.h"

#include <QFile>
#include <QXmlStreamReader>

namespace uplevant {

int CXMLManager::Load(const QString& path)
{
    Release();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open the list: ") + file.errorString();
        return 0;
    }
    if (file.size() > kMaxDocumentBytes) {
        m_error = QStringLiteral("the list is larger than 1 MiB");
        return 0;
    }
    return LoadBytes(file.read(kMaxDocumentBytes + 1));
}

int CXMLManager::LoadBytes(const QByteArray& bytes)
{
    Release();
    if (bytes.size() > kMaxDocumentBytes) {
        m_error = QStringLiteral("the list is larger than 1 MiB");
        return 0;
    }
    // The document is read through once before the tree is built: a DOCTYPE
    // is refused before anything parses it, and so is nesting deeper than a
    // list has, which the tree's recursive walks would not survive. A
    // document that is not well formed is left to the tree's parser, which
    // says where.
    QXmlStreamReader scan(bytes);
    int depth = 0;
    while (!scan.atEnd()) {
        const QXmlStreamReader::TokenType token = scan.readNext();
        if (token == QXmlStreamReader::DTD) {
            m_error = QStringLiteral("the list has a DOCTYPE");
            return 0;
        }
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxDepth) {
            m_error = QStringLiteral("the list nests deeper than %1 elements").arg(kMaxDepth);
            return 0;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    QString message;
    int line = 0;
    if (!m_document.setContent(bytes, &message, &line)) {
        m_error = QStringLiteral("the list is not well formed: line %1: %2").arg(QString::number(line), message);
        m_document = QDomDocument();
        return 0;
    }
    if (!m_document.doctype().name().isEmpty()) {
        m_error = QStringLiteral("the list has a DOCTYPE");
        Release();
        return 0;
    }
    m_root = m_document.documentElement();
    m_error.clear();
    return 1;
}

QDomNode CXMLManager::SelectNode(const QString& name) const
{
    if (m_root.isNull())
        return QDomNode();
    return m_root.firstChildElement(name);
}

QDomNode CXMLManager::SelectChildNode(const QDomNode& node, const QString& name)
{
    if (node.isNull())
        return QDomNode();
    return node.firstChildElement(name);
}

QDomNode CXMLManager::GetNextSibling(const QDomNode& node)
{
    return node.isNull() ? QDomNode() : node.nextSibling();
}

int CXMLManager::GetChildCount(const QDomNode& node)
{
    return node.isNull() ? 0 : int(node.childNodes().count());
}

QString CXMLManager::GetNodeText(const QDomNode& node)
{
    return node.isNull() ? QString() : node.toElement().text();
}

void CXMLManager::Release()
{
    m_root = QDomElement();
    m_document = QDomDocument();
}

} // namespace uplevant
