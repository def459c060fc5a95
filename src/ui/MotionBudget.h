#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How often slow decorative motion (a breathing glow) may take a step. Each step costs a
// frame, and a frame costs anything from a millisecond on a graphics card to tens of
// milliseconds on a software rasteriser; the motion measures what its steps cost this
// process and spaces them so that together they stay within a small share of one core.
class MotionBudget : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit MotionBudget(QObject *parent = nullptr) : QObject(parent) {}

    // The share of one core that idle motion may use.
    static constexpr double defaultShare = 0.06;
    static constexpr int fastestStepMs = 100;
    static constexpr int slowestStepMs = 900;

    // CPU time this process has used so far (all threads), in milliseconds.
    Q_INVOKABLE static double processCpuMs();
    // The interval between steps that keeps steps of this cost within the share, limited to
    // the fastest and slowest step; an unknown or negative cost gives the fastest.
    Q_INVOKABLE static int stepInterval(double cpuMsPerStep, double share = defaultShare);
};
