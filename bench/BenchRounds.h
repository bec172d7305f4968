#ifndef BENCHROUNDS_H
#define BENCHROUNDS_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

// Rounds that alternate between a reference reader and the measured one,
// each round on fresh devices; the medians of their rates are compared,
// which keeps a round that another process on the machine slowed from
// deciding the figure. A round returns its rate (negative when it did not
// carry everything) and says whether what arrived was intact (byte-exact,
// in order).
class BenchRounds
{
public:
    // Runs `count` rounds of reference, then measured; false as soon as one
    // round fails.
    template <typename Reference, typename Measured>
    bool run(int count, Reference reference, Measured measured)
    {
        for (int round = 0; round < count; ++round) {
            bool referenceIntact = false;
            const double referenceRate = reference(referenceIntact);
            bool measuredIntact = false;
            const double measuredRate = measured(measuredIntact);
            if (referenceRate < 0 || measuredRate < 0)
                return false;
            referenceRates.push_back(referenceRate);
            measuredRates.push_back(measuredRate);
            intact = intact && referenceIntact && measuredIntact;
        }
        return true;
    }

    // The counters "<measured>_<unit>", "<reference>_<unit>" (rates times
    // scale), "<measured>/<reference>" and `intactName` (1 or 0).
    void report(benchmark::State& state, const std::string& measured, const std::string& reference,
                const std::string& unit, double scale, const std::string& intactName) const
    {
        const double measuredRate = median(measuredRates);
        const double referenceRate = median(referenceRates);
        state.counters[measured + "_" + unit] = measuredRate * scale;
        state.counters[reference + "_" + unit] = referenceRate * scale;
        state.counters[measured + "/" + reference] = measuredRate / referenceRate;
        state.counters[intactName] = intact ? 1.0 : 0.0;
    }

    // The counters a port benchmark reports (see report).
    struct Figure
    {
        const char* measured;
        const char* reference;
        const char* unit;
        double scale;
        const char* intact;
    };

    // The whole measurement of a port benchmark: in every round a fresh copy
    // of `blank` goes through the reference round and another through the
    // measured one; each returns its rate, and the receipt's `intactFlag`
    // says whether what arrived was intact. Reports the figure, or fails the
    // benchmark with `failure` when a round did not carry everything.
    template <typename Receipt>
    static void measure(benchmark::State& state, int count, const Receipt& blank, double (*reference)(Receipt&),
                        double (*measured)(Receipt&), bool Receipt::*intactFlag, const char* failure,
                        const Figure& figure)
    {
        const auto roundOf = [&blank, intactFlag](double (*round)(Receipt&)) {
            return [&blank, intactFlag, round](bool& intact) {
                Receipt receipt(blank);
                const double rate = round(receipt);
                intact = receipt.*intactFlag;
                return rate;
            };
        };
        BenchRounds rounds;
        bool carried = true;
        for (auto _ : state)
            carried = rounds.run(count, roundOf(reference), roundOf(measured));
        if (!carried) {
            state.SkipWithError(failure);
            return;
        }
        rounds.report(state, figure.measured, figure.reference, figure.unit, figure.scale, figure.intact);
    }

private:
    static double median(std::vector<double> values)
    {
        if (values.empty())
            return 0.0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::vector<double> measuredRates;
    std::vector<double> referenceRates;
    bool intact = true;
};

#endif // BENCHROUNDS_H
