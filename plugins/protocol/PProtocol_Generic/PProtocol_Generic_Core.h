#ifndef PPROTOCOL_GENERIC_CORE_H
#define PPROTOCOL_GENERIC_CORE_H

#include "PProtocol_Core.h"
#include "PProtocol_Generic_LineAssembler.h"
#include "PProtocol_TargetList.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpressionMatch>
#include <QString>
#include <QTimer>

class PProtocol_Generic_Target;
class PProtocol_Generic_TargetData;

// The protocol kind "generic": signals travel as text lines. Targets (the
// core's children) select signals by type and path; their get and set
// templates become the lines sent for a signal, their data children's
// regular expressions recognise received lines and name the signal a line
// fills. Lines nothing decodes go to the default-receive signal unchanged.
// An auto-get timer requests the values of the signals that have a get
// template, one per tick, round robin.
//
// The Kesto core derives from it and changes the hooks isIdle, createPortIn,
// handleUndecodedData, processMatch and onTimeout.
class PProtocol_Generic_Core : public PProtocol_Core, private PProtocol_Generic_LineAssembler::Sink
{
    Q_OBJECT

public:
    // The Generic kind: target data that cannot fill a signal are marked
    // invalid.
    PProtocol_Generic_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine);
    // The base of a derived core, under that core's identifier; target data
    // are taken as they are.
    PProtocol_Generic_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine, QString identifier);
    ~PProtocol_Generic_Core() override;

    // --- Protocol ------------------------------------------------------------------
    bool connectEncoderInput(DataItem* signal) override;
    bool connectDecoderOutput(DataItem* signal) override;
    void removeEncoderInputPort(Signal_PortIn* port) override;
    void removeDecoderOutputPort(Signal_PortOut* port) override;
    // Cuts the bytes into lines and decodes them (see matchLine).
    void decode(QByteArray& bytes) override;

    // --- Hooks of a derived core ---------------------------------------------------
    // The input handler for an encoder input port: the send-parent-value
    // form for a bitfield whose target asks for it, else the plain one.
    virtual Plugin_Protocol_PortIn* createPortIn(Signal_PortIn* port, bool sendParentValue);
    // Called after each received line that went to default-receive.
    virtual void handleUndecodedData();
    // Fills the signal that the data's bindings name from a match of its
    // receive expression; false when the line is not the data's after all
    // (no signal found, an empty key), so the next data is tried.
    virtual bool processMatch(QRegularExpressionMatch& match, PProtocol_Generic_TargetData* data);

    // --- Tree item -----------------------------------------------------------------
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    int getTreeItemChildCount() const override;
    AbstractTreeItem* getTreeItemChildAt(int index) const override;
    int indexOfTreeItemChild(AbstractTreeItem* child) const override;
    void deleteTreeItem(AbstractTreeItem* item) const override;
    // Deletes a target, data, get or set item; leaves anything else alone.
    static void deleteGenericItem(AbstractTreeItem* item);
    // "target", "data", "get" and "set"; anything else is refused with a
    // critical message.
    AbstractTreeItem* createTreeItem(QDomNode node) override;
    AbstractTreeItem* createInstance() override;
    QString getChildPropertyDoc(const Version& version) override;
    void configureTreeItem(AbstractTreeItem* item) override;
    AbstractTreeItemExportFilter* createExportFilter() override;

    // --- What targets, data and ports use -------------------------------------------
    // Does one of the "|"-separated filters "{type:path}" of applyTo select
    // the signal?
    bool isNameMatching(DataItem* signal, const QString& applyTo);
    // Splits one apply-to filter "{type:path}" or "{type}" into its type and
    // the expression its path stands for ("^path$", ".+" without a path);
    // false when the text has no filter form.
    static bool parseFilter(const QString& filter, QString& type, QRegularExpression& path);
    // The template with every "{type.property}" key replaced by that
    // property of the signal (or of its first ancestor of the type), as
    // UTF-8. "{:value}" and "{:user-data}" are left for the send path.
    QByteArray expandTemplate(DataItem* signal, QString& text);
    // Tries the line (eol included) against every valid data child of every
    // target, in order, until one consumes it.
    bool matchLine(const char* line, int size);
    // Writes the value, put through the data's "set" template when it has
    // one, into the signal through this core's decoder output port.
    bool writeDecodedValue(PProtocol_Generic_TargetData* data, DataItem* signal, QString& value);

    // The end-of-line bytes (escapes converted).
    QByteArray getEol() const { return lines.eol(); }
    bool validatesTargetData() const { return validateTargetData; }
    const QList<PProtocol_Generic_Target*>& getTargets() const { return targets; }
    QTimer& getTimeoutTimer() { return getTimeout; }

protected:
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    void setUp();
    // PProtocol_Generic_LineAssembler::Sink
    bool lineReceived(const char* line, int size) override;
    void undecoded(const char* bytes, int size, bool wholeLine) override;

    QString defaultReceive;
    // Holds the eol, the start key and the pending line.
    PProtocol_Generic_LineAssembler lines;
    PProtocol_TargetList<PProtocol_Generic_Target> targets;
    bool autoGetDefault = true;
    bool validateTargetData = true;
    QList<AbstractTreeItem*> childTemplates;
};

#endif // PPROTOCOL_GENERIC_CORE_H
