#pragma once

// What carries out the security-level changes; the shipped one runs administrator commands,
// tests substitute their own.
class PostureExecutor
{
public:
    virtual ~PostureExecutor() = default;
};
