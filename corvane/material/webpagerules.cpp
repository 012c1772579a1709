/*
 * Checks what the add-page dialog typed: the name first, then the address against one pattern, and
 * builds the page record only when both pass.
 */
#include "webpagerules.h"

#include <QRegularExpression>

bool WebPageRules::isAddress(const QString &address)
{
    static const QRegularExpression rule(
        QStringLiteral(R"(^(https?:\/\/)?([a-zA-Z0-9-]+\.)+[a-zA-Z]{2,}(:\d+)?(\/[^\s]*)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return rule.match(address).hasMatch();
}

WebPageDecision WebPageRules::save(const QString &name, const QString &address, const QString &id)
{
    WebPageDecision decision;
    if (name.trimmed().isEmpty()) {
        decision.error = QStringLiteral("请输入网页名称!");
        return decision;
    }
    if (!isAddress(address)) {
        decision.error = QStringLiteral("请输入正确的网页地址!");
        return decision;
    }
    decision.accepted = true;
    decision.record.id = id;
    // Only the name is trimmed; the address is stored exactly as typed.
    decision.record.name = name.trimmed();
    decision.record.path = address;
    return decision;
}
