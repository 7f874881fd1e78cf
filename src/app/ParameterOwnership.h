#pragma once

#include "KelParameter.h"

/** The parameters one owner has taken over. When the owner goes, it gives
    them back (no owner), so a parameter that outlives it never calls freed
    memory. Declare it after anything the parameters' lifetime depends on.
    Message thread. */
class ParameterOwnership
{
public:
    explicit ParameterOwnership (KelParameterOwner& newOwner) : owner (newOwner) {}

    ~ParameterOwnership()
    {
        for (auto* p : parameters)
            if (p->getParameterOwner() == &owner)
                p->setParameterOwner (nullptr);
    }

    /** Makes the owner the parameter's owner; passes nullptr through. */
    template <typename Kind> Kind* take (Kind* parameter)
    {
        if (parameter != nullptr)
        {
            parameter->setParameterOwner (&owner);
            parameters.add (parameter);
        }
        return parameter;
    }

private:
    KelParameterOwner& owner;
    juce::Array<KelParameter*> parameters;

    JUCE_DECLARE_NON_COPYABLE (ParameterOwnership)
};
