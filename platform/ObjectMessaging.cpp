/*
 * Finds a QObject's method through its meta-object, using a signature built from a bare name plus
 * a fixed parameter list. With it, performSelectorOnMainThread hands a call with one QVariant to
 * the main thread, and askBool calls a no-argument method for a bool, falling back to a property.
 */
#include "platform/ObjectMessaging.h"

#include "platform/MainThread.h"

#include <QMetaMethod>
#include <QObject>
#include <QPointer>

namespace platform {

namespace {

QMetaMethod findMethod(const QObject* object, const QByteArray& signature)
{
    const QMetaObject* meta = object->metaObject();
    // Normalizing lets a name written with spaces, such as "foo( QVariant )", still match the
    // stored signature.
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()));
    return index < 0 ? QMetaMethod() : meta->method(index);
}

} // namespace

bool performSelectorOnMainThread(QObject* object, const char* selector, const QVariant& argument, bool wait)
{
    if (!object || !selector)
        return false;
    const QMetaMethod method = findMethod(object, QByteArray(selector) + "(QVariant)");
    if (!method.isValid())
        return false;
    // The call may run after this returns true; QPointer turns null if the object is destroyed
    // first, and the call is then skipped.
    QPointer<QObject> target(object);
    runOnMainThread(
        [target, method, argument] {
            if (target)
                method.invoke(target.data(), Qt::DirectConnection, Q_ARG(QVariant, argument));
        },
        wait);
    return true;
}

bool askBool(QObject* object, const char* name)
{
    if (!object || !name)
        return false;
    const QMetaMethod method = findMethod(object, QByteArray(name) + "()");
    if (method.isValid()) {
        bool answer = false;
        method.invoke(object, Qt::DirectConnection, Q_RETURN_ARG(bool, answer));
        return answer;
    }
    return object->property(name).toBool();
}

} // namespace platform
