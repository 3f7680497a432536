// ContextEvaluator: reads config.xml into the priority map of contexts,
// which the controller then copies out of its catalogue reader.
#ifndef DERARIROVAZED_CONTEXTEVALUATOR_H
#define DERARIROVAZED_CONTEXTEVALUATOR_H

class CSoftwareComponentInfo;

class ContextEvaluator {
public:
    ContextEvaluator();
    virtual ~ContextEvaluator();

    // True on every path, also when config.xml is missing.
    bool InitContextPrioritySet();
    // Whether config.xml was there, readable and well-formed when read.
    bool IsConfigurationRead() const;

    // The reader of config.xml (owned); null until InitContextPrioritySet.
    CSoftwareComponentInfo* m_psoftwareComponentInfo;

private:
    ContextEvaluator(const ContextEvaluator&) = delete;
    ContextEvaluator& operator=(const ContextEvaluator&) = delete;
};

#endif
