#ifndef XMLMUTATOR_H
#define XMLMUTATOR_H

#include <QByteArray>
#include <QList>

#include <random>

// Seeded mutants of small documents, for the tests that feed the store broken
// markup: each mutant is its document changed one to three times by a cut,
// an inserted piece of markup, an inserted NUL byte or up to four removed
// bytes. The same seed gives the same mutants.
class XmlMutator
{
public:
    XmlMutator(unsigned seed, QList<QByteArray> pieces)
        : random(seed)
        , pieces(std::move(pieces))
    {
    }

    QByteArray mutant(QByteArray bytes)
    {
        for (int k = 1 + below(3); k > 0; --k) {
            const int at = below(bytes.size() + 1);
            switch (below(4)) {
            case 0:
                bytes.truncate(at);
                break;
            case 1:
                bytes.insert(at, pieces.at(below(pieces.size())));
                break;
            case 2:
                bytes.insert(at, '\0');
                break;
            default:
                bytes.remove(at, 1 + below(4));
                break;
            }
        }
        return bytes;
    }

private:
    int below(int n) { return n > 0 ? int(random() % unsigned(n)) : 0; }

    std::mt19937 random;
    QList<QByteArray> pieces;
};

#endif // XMLMUTATOR_H
