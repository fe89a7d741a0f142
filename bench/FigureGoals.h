#pragma once

#include <QString>
#include <iostream>
#include <vector>

// Figures beside their goals, printed together after a benchmark executable's table. A goal
// never hides a figure: the benchmark reports its counters whether the goal is met or not, and
// the list says which goals were missed.
struct FigureGoal
{
    QString name;
    QString figure;
    QString goal;
    bool met = false;
};

inline std::vector<FigureGoal> &FigureGoals()
{
    static std::vector<FigureGoal> goals;
    return goals;
}

// Records a figure with its goal; a benchmark that runs again replaces its earlier record.
inline void ReportGoal(const QString &name, const QString &figure, const QString &goal, bool met)
{
    for (FigureGoal &g : FigureGoals())
        if (g.name == name && g.goal == goal) {
            g = { name, figure, goal, met };
            return;
        }
    FigureGoals().push_back({ name, figure, goal, met });
}

inline QString Figure(double value, int decimals = 2)
{
    return QString::number(value, 'f', decimals);
}

inline void PrintGoals()
{
    if (FigureGoals().empty())
        return;
    std::cout << "Goals:\n";
    for (const FigureGoal &g : FigureGoals())
        std::cout << "  " << (g.met ? "met    " : "MISSED ") << g.name.toStdString() << ": "
                  << g.figure.toStdString() << " (goal: " << g.goal.toStdString() << ")\n";
    std::cout.flush();
}
