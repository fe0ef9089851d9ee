#pragma once
// A small reader of one XML document: its root element and the node
// walks the update list needs. Documents with a DOCTYPE are refused, so no
// entity of an outside list is ever expanded, and so are documents nested
// deeper than any list is.
#include <QDomDocument>
#include <QDomNode>
#include <QString>

namespace uplevant {

class CXMLManager
{
public:
    static constexpr qint64 kMaxDocumentBytes = 1 << 20;
    // A list nests three deep; far deeper documents are refused.
    static constexpr int kMaxDepth = 256;

    // 1 when the file (at most 1 MiB, no DOCTYPE, nested at most kMaxDepth
    // elements deep) is well formed; the root may still be empty.
    int Load(const QString& path);
    int LoadBytes(const QByteArray& bytes);
    // Why the last Load failed.
    const QString& ErrorText() const { return m_error; }

    QDomElement GetRoot() const { return m_root; }
    // The first child element of the root with that name.
    QDomNode SelectNode(const QString& name) const;
    // The first child element of node with that name; empty for an empty node.
    static QDomNode SelectChildNode(const QDomNode& node, const QString& name);
    static QDomNode GetNextSibling(const QDomNode& node);
    static int GetChildCount(const QDomNode& node);
    // All descendant text; empty for an empty node.
    static QString GetNodeText(const QDomNode& node);
    void Release();

private:
    QDomDocument m_document;
    QDomElement m_root;
    QString m_error;
};

} // namespace uplevant
