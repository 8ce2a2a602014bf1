#pragma once

#include <QByteArray>

// One name and value pair of a form body.
struct O0RequestParameter
{
    O0RequestParameter(const QByteArray& n, const QByteArray& v) : name(n), value(v) {}
    QByteArray name;
    QByteArray value;
};
